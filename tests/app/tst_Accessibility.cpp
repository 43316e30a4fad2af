// The windows for a screen reader and the keyboard alone: every control is named and reached
// by Tab, the drawn controls tell their state (song position, mute and solo, karaoke lines) and
// act when a screen reader or a key asks.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDockWidget>
#include <QSlider>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/AudioExportDialog.h"
#include "app/Main.h"
#include "app/MixerPanel.h"
#include "app/PlaylistWin.h"
#include "display/KaraokePanel.h"
#include "display/LyricsScreen.h"
#include "display/TrackInfoPanel.h"
#include "display/TrackManagerPanel.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "song/TickTime.h"
#include "windows/AboutDialog.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// 480 ticks per quarter at 120 BPM.
uint32_t Ticks(uint32_t ms) {
  return ms * 480 / 500;
}

// Three named tracks over 20 s; track 1 sings a line a second from 1 s on.
test::Bytes KaraokeSong() {
  TrackBuilder lyrics;
  lyrics.Tempo(0, 500000).TrackName(0, "Gesang");
  const char* const lines[] = {"Erste Zeile", "Zweite Zeile", "Dritte Zeile", "Vierte Zeile", "Fünfte Zeile"};
  uint32_t now = 0;
  uint32_t at = 1000;
  for (const char* line : lines) {
    lyrics.Lyric(Ticks(at) - now, "\r").Lyric(0, line);
    now = Ticks(at);
    at += 1000;
  }
  lyrics.EndOfTrack(Ticks(20000) - now);
  TrackBuilder piano;
  piano.TrackName(0, "Klavier")
      .Program(0, 0, 1)
      .NoteOn(0, 0, 60, 90)
      .NoteOff(Ticks(20000), 0, 60)
      .EndOfTrack();
  TrackBuilder bass;
  bass.TrackName(0, "Bass").Program(0, 1, 33).NoteOn(0, 1, 36, 90).NoteOff(Ticks(20000), 1, 36).EndOfTrack();
  return SmfBuilder(1, 480).AddTrack(lyrics).AddTrack(piano).AddTrack(bass).Build();
}

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Widgets a user acts on, as the window shows them now.
bool IsControl(const QWidget* w) {
  if (!w->isVisible() || !w->isEnabled() || w->focusProxy() != nullptr) return false;
  // A dock's title buttons belong to its frame, as a window's do; Esc closes the dock.
  if (w->inherits("QDockWidgetTitleButton")) return false;
  if (!(w->focusPolicy() & Qt::TabFocus)) {
    // A control that Tab cannot reach is still one: it must not slip through the check.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || w->inherits("zelbrin::ImageButton") ||
           w->inherits("zelbrin::TMyPanelAsButton") || w->inherits("zelbrin::LoopMarksBar");
  }
  return true;
}

QList<QWidget*> Controls(QWidget* window) {
  QList<QWidget*> found;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window && IsControl(w)) found << w;
  return found;
}

QString Describe(const QWidget* w) {
  return QString::fromLatin1(w->metaObject()->className()) + " at " +
         QString::number(w->mapTo(w->window(), QPoint()).x()) + "," +
         QString::number(w->mapTo(w->window(), QPoint()).y());
}

// The part of w that is on screen: its rectangle as every widget around it clips it.
QRect ShownRect(const QWidget* w) {
  QRect shown(w->mapTo(w->window(), QPoint()), w->size());
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
    shown &= QRect(p->mapTo(p->window(), QPoint()), p->size());
  return shown;
}

// The widgets that Tab gives the focus to, once round from the focus widget, and those of them
// that could not be seen when they had it (no room, or scrolled out of sight).
struct TabStops {
  QSet<QWidget*> reached;
  QSet<QWidget*> unseen;
};

TabStops TabRound(QWidget* window) {
  TabStops stops;
  window->activateWindow();
  QApplication::setActiveWindow(window);
  if (!QTest::qWaitForWindowActive(window)) return stops;
  const int presses = static_cast<int>(window->findChildren<QWidget*>().size()) + 2;
  for (int i = 0; i < presses; ++i) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr) continue;
    stops.reached.insert(now);
    if (ShownRect(now).isEmpty()) stops.unseen.insert(now);
  }
  return stops;
}

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;
  std::string song;

  void OpenWithSong() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    song = test::WriteSongFile(dir->filePath("karaoke.mid").toStdString(), KaraokeSong());
    QCOMPARE(form->LoadFile(song), 0);
    form->PausePlayback();
  }

  // Every control of window named; Tab reaches every one of them.
  void CheckWindow(QWidget* w, const char* which) {
    const QList<QWidget*> controls = Controls(w);
    QVERIFY2(!controls.isEmpty(), which);
    QStringList nameless;
    for (QWidget* c : controls)
      if (Accessible(c) == nullptr || Accessible(c)->text(QAccessible::Name).trimmed().isEmpty())
        nameless << Describe(c);
    QVERIFY2(nameless.isEmpty(), qPrintable(QString(which) + ": without a name: " + nameless.join("; ")));
    const TabStops stops = TabRound(w);
    QStringList missed;
    for (QWidget* c : controls)
      if (!stops.reached.contains(c)) missed << Describe(c);
    QVERIFY2(missed.isEmpty(), qPrintable(QString(which) + ": not reached by Tab: " + missed.join("; ")));
    // Every stop of Tab can be seen while it has the focus.
    QStringList unseen;
    for (QWidget* u : stops.unseen) unseen << Describe(u);
    QVERIFY2(unseen.isEmpty(),
             qPrintable(QString(which) + ": Tab stops on what cannot be seen: " + unseen.join("; ")));
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    SetMessageHook([](const std::string&) {});
  }
  void cleanup() {
    form.reset();
    SetMessageHook(nullptr);
  }

  void EveryControlIsNamedAndReachedByTab() {
    OpenWithSong();
    CheckWindow(form.get(), "main window");
    const auto escCloses = [&] {
      QSlider* volume = form->Mixer->findChild<QSlider*>();
      volume->setFocus();
      QTest::keyClick(volume, Qt::Key_Escape);
      return !form->MixerDock->isVisible();
    };
    // Maximized, the window keeps the mixer docked even on the narrow test screen.
    form->showMaximized();
    form->OpenMixerClick();
    QVERIFY(!form->MixerDock->isFloating());
    CheckWindow(form.get(), "main window with the mixer");
    QVERIFY(escCloses());
    // No room beside the transport bar: the mixer is a window of its own.
    form->showNormal();
    form->OpenMixerClick();
    QVERIFY(form->MixerDock->isFloating());
    CheckWindow(form->MixerDock, "mixer window");
    // Asked for from the main window while it is open behind it, it takes the focus: the
    // keyboard has no other way there.
    form->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), form.get());
    form->OpenMixerClick();
    QTRY_COMPARE(QApplication::activeWindow(), form->MixerDock);
    QVERIFY(escCloses());

    form->Playlist.SetEntries({song, song});
    form->OpenPlaylistClick();
    QVERIFY(form->PlaylistForm);
    CheckWindow(form->PlaylistForm, "playlist");

    form->OpenEventListClick();
    QVERIFY(form->EventForm);
    for (int page = 0; page < form->EventForm->PageControl->count(); ++page) {
      form->EventForm->PageControl->setCurrentIndex(page);
      CheckWindow(form->EventForm, qPrintable("event list, page " + QString::number(page)));
    }

    form->OpenLyricListClick();
    QVERIFY(form->TextListsForm);
    CheckWindow(form->TextListsForm, "text lists");

    TAboutForm about(QStringLiteral("hilfe@example.org"), QStringLiteral("https://example.org"), form.get());
    about.show();
    CheckWindow(&about, "about box");
    TAudioExportDialog exportDialog(*CurrentSong.load(), form.get());
    exportDialog.show();
    CheckWindow(&exportDialog, "audio export");
  }

  void SongWithoutLyricsHasNoHiddenStop() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    song = test::WriteSongFile(dir->filePath("kurz.mid").toStdString(), test::ShortSongBytes());
    QCOMPARE(form->LoadFile(song), 0);
    form->PausePlayback();
    QTRY_COMPARE(form->KaraokeView->height(), 0);
    CheckWindow(form.get(), "main window, song without lyrics");
  }

  void PlaylistEntriesMoveAndGoByKeys() {
    OpenWithSong();
    form->Playlist.SetEntries({"/a.mid", "/b.mid", "/c.mid"});
    form->OpenPlaylistClick();
    TPlaylistForm* list = form->PlaylistForm;
    QVERIFY(list);
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list));
    list->PlaylistGrid->setFocus();
    // Each key acts on the row shown marked, as the menu does.
    const auto press = [&](int row, Qt::Key key, Qt::KeyboardModifiers modifiers) {
      list->PlaylistGrid->setCurrentIndex(list->PlaylistGrid->model()->index(row, 0));
      QTest::keyClick(list->PlaylistGrid, key, modifiers);
      return form->Playlist.Entries();
    };
    using Entries = std::vector<std::string>;
    QCOMPARE(press(0, Qt::Key_Down, Qt::ControlModifier), (Entries{"/b.mid", "/a.mid", "/c.mid"}));
    QCOMPARE(press(2, Qt::Key_Down, Qt::ControlModifier), (Entries{"/b.mid", "/a.mid", "/c.mid"}));
    QCOMPARE(press(2, Qt::Key_Up, Qt::ControlModifier), (Entries{"/b.mid", "/c.mid", "/a.mid"}));
    QCOMPARE(press(0, Qt::Key_Up, Qt::ControlModifier), (Entries{"/b.mid", "/c.mid", "/a.mid"}));
    QCOMPARE(press(0, Qt::Key_Delete, Qt::NoModifier), (Entries{"/c.mid", "/a.mid"}));
    // The next row takes the mark, and the next Delete takes that row.
    const QModelIndexList marked = list->PlaylistGrid->selectionModel()->selectedRows();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.front().row(), 0);
    QTest::keyClick(list->PlaylistGrid, Qt::Key_Delete);
    QCOMPARE(form->Playlist.Entries(), Entries{"/a.mid"});
  }

  void ProgressBarTellsAndMovesThePosition() {
    OpenWithSong();
    form->SeekTo(4000);
    form->PausePlayback();
    QAccessibleInterface* bar = Accessible(form->ProgressBar);
    QVERIFY(bar != nullptr);
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->maximumValue().toInt(), 20);
    const int at = value->currentValue().toInt();
    QVERIFY2(at >= 4 && at <= 5, qPrintable(QString::number(at)));
    QVERIFY2(bar->text(QAccessible::Value).contains(QStringLiteral("0:20")),
             qPrintable(bar->text(QAccessible::Value)));

    // The A-B marks drawn on the bar are said with it.
    form->SetLoopA();
    const QString markA = "A bei " + QString::fromStdString(FormatMinSec(form->LoopA / 1000));
    QVERIFY2(bar->text(QAccessible::Value).contains(markA), qPrintable(bar->text(QAccessible::Value)));
    QVERIFY(!bar->text(QAccessible::Value).contains(QStringLiteral("B bei")));
    form->ClearLoopAB();

    // A screen reader sets a place; the keys step from where the song is.
    value->setCurrentValue(12);
    form->PausePlayback();
    QTRY_VERIFY(std::abs(form->PlayingPositionMs() - 12000) < 800);
    form->ProgressBar->setFocus();
    QTest::keyClick(form->ProgressBar, Qt::Key_Left);
    form->PausePlayback();
    QTRY_VERIFY(std::abs(form->PlayingPositionMs() - 7000) < 800);
    QTest::keyClick(form->ProgressBar, Qt::Key_Home);
    form->PausePlayback();
    QTRY_VERIFY(form->PlayingPositionMs() < 800);
  }

  void TrackRowTellsMuteAndSolo() {
    OpenWithSong();
    TTrackInfoPanel* row = form->TrackView->InfoPanels[1];
    QAccessibleInterface* info = Accessible(row);
    QVERIFY(info->text(QAccessible::Name).contains(QStringLiteral("Klavier")));
    QCOMPARE(info->text(QAccessible::Value), QString());
    // The singer's track has no instrument: the description leaves it out.
    const QString lyricsRow = Accessible(form->TrackView->InfoPanels[0])->text(QAccessible::Description);
    QVERIFY2(lyricsRow.startsWith(QStringLiteral("Programm")), qPrintable(lyricsRow));
    QAccessibleInterface* mute = Accessible(row->MuteButton);
    QAccessibleInterface* solo = Accessible(row->SoloButton);
    QVERIFY(mute->text(QAccessible::Name).contains(QStringLiteral("2")));
    // A check box: screen readers say whether it is on, and speak each change.
    QCOMPARE(mute->role(), QAccessible::CheckBox);
    QVERIFY(mute->state().checkable && !mute->state().checked);

    // From the keyboard, and from a screen reader; the track is muted or soloed for real.
    row->MuteButton->setFocus();
    QTest::keyClick(row->MuteButton, Qt::Key_Space);
    TSMF* s = CurrentSong.load();
    QVERIFY(s->Tracks[2].Mute.load());
    QVERIFY(mute->state().checked);
    QCOMPARE(info->text(QAccessible::Value), QStringLiteral("stumm"));
    solo->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(s->Tracks[2].Solo.load());
    QCOMPARE(info->text(QAccessible::Value), QStringLiteral("solo, stumm"));
    QCOMPARE(Accessible(form->TrackView->InfoPanels[0])->text(QAccessible::Value), QString());
  }

  void TransportButtonsActFromKeysAndScreenReaders() {
    OpenWithSong();
    QAccessibleInterface* play = Accessible(form->ImgButtonPLAY);
    QCOMPARE(play->role(), QAccessible::Button);
    QVERIFY(play->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(Playing.load());
    QVERIFY(play->state().pressed);
    form->ImgButtonSTOP->setFocus();
    QTest::keyClick(form->ImgButtonSTOP, Qt::Key_Space);
    QVERIFY(!Playing.load());
    QCOMPARE(form->PlayTransport().State(), PlayState::Paused);
    form->ImgButtonPLAY->setFocus();
    QTest::keyClick(form->ImgButtonPLAY, Qt::Key_Return);
    QTRY_VERIFY(Playing.load());
  }

  void KaraokeLinesAreReadLineByLine() {
    OpenWithSong();
    QAccessibleInterface* panel = Accessible(form->KaraokeView);
    QAccessibleTextInterface* text = panel->textInterface();
    QVERIFY(text != nullptr);
    // Not playing: the song's information, a line for each fact.
    int start = -1, end = -1;
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
             QString::fromStdString(song) + "\n");
    QVERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("Spur 2: Klavier")));
    // Up and Down move the reader's caret a line; what it reads there is that line, whole: a
    // screen reader splits a line by the runs of text attributes, so a run must cover it.
    const QStringList info = text->text(0, text->characterCount()).split('\n');
    form->KaraokeView->setFocus();
    QTest::keyClick(form->KaraokeView, Qt::Key_Down);
    QTest::keyClick(form->KaraokeView, Qt::Key_Down);
    const int caret = text->cursorPosition();
    QCOMPARE(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).chopped(1), info[2]);
    QCOMPARE(start, caret);
    int runStart = -1, runEnd = -1;
    text->attributes(caret, &runStart, &runEnd);
    QVERIFY(runStart <= caret && runEnd >= end);
    QTest::keyClick(form->KaraokeView, Qt::Key_Up);
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).chopped(1),
             info[1]);
    QTest::keyClick(form->KaraokeView, Qt::Key_Home);
    QCOMPARE(text->cursorPosition(), 0);

    form->PlayBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(text->text(0, text->characterCount()).contains(QStringLiteral("Dritte")), 6000);
    form->PausePlayback();
    form->PlayBtnClick();
    const QString all = text->text(0, text->characterCount());
    const QStringList lines = all.split('\n');
    // Each line stepped to on its own, in the order shown.
    QString stepped = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QStringList seen{stepped.chopped(stepped.endsWith('\n') ? 1 : 0)};
    while (true) {
      stepped = text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
      if (start < 0) break;
      seen << stepped.chopped(stepped.endsWith('\n') ? 1 : 0);
    }
    QCOMPARE(seen, lines);
  }

  void LyricsScreenIsReadLikeThePanel() {
    OpenWithSong();
    form->ToggleLyricsScreen();
    QVERIFY(form->LyricsScreen);
    QTRY_VERIFY(!form->LyricsScreen->TextLines().isEmpty());
    QAccessibleInterface* screen = Accessible(form->LyricsScreen);
    QVERIFY(!screen->text(QAccessible::Name).isEmpty());
    QVERIFY(!screen->text(QAccessible::Description).isEmpty());
    QAccessibleTextInterface* text = screen->textInterface();
    QVERIFY(text != nullptr);
    const QStringList lines = form->LyricsScreen->TextLines();
    int start = -1, end = -1;
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end).trimmed(), lines.front());
    QCOMPARE(text->text(0, text->characterCount()), lines.join('\n'));
    // Into the song: the sung lines, as the screen shows them.
    form->SeekTo(2500);
    form->PausePlayback();
    QTRY_VERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("Zweite Zeile")));
  }
};

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
