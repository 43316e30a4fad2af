// The lyrics screen from the main window: opening and closing it, following the loaded song,
// and the singer's keys acting through the transport.
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/LyricsScreenDialog.h"
#include "app/LyricsScreenLookSettings.h"
#include "app/Main.h"
#include "app/Settings.h"
#include "song/PlaybackState.h"
#include "support/LyricSamples.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// 480 ticks per quarter at 120 BPM.
uint32_t Ticks(uint32_t ms) {
  return ms * 480 / 500;
}

// Two lines: "Alle meine Entchen" sung from 1 s, "schwimmen auf dem See" from 3 s.
std::string LyricSong(const QString& dir) {
  TrackBuilder t;
  t.Tempo(0, 500000).NoteOn(0, 0, 60, 100);
  uint32_t now = 0;
  auto at = [&](uint32_t ms) {
    const uint32_t d = Ticks(ms) - now;
    now = Ticks(ms);
    return d;
  };
  t.Lyric(at(1000), "\r").Lyric(0, "Alle ").Lyric(at(1500), "meine ").Lyric(at(2000), "Entchen");
  t.Lyric(at(3000), "\r").Lyric(0, "schwimmen ").Lyric(at(3500), "auf ").Lyric(at(4000), "dem ");
  t.Lyric(at(4500), "See").NoteOff(at(12000), 0, 60).EndOfTrack();
  return test::WriteSongFile((dir + "/entchen.mid").toStdString(), SmfBuilder(0, 480).AddTrack(t).Build());
}

// No lyrics: the screen shows the title card with the track name.
std::string SongWithoutLyrics(const QString& dir) {
  TrackBuilder conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  TrackBuilder t;
  t.TrackName(0, "Kein Text").NoteOn(0, 0, 60, 100).NoteOff(Ticks(8000), 0, 60).EndOfTrack();
  return test::WriteSongFile((dir + "/instrumental.mid").toStdString(),
                             SmfBuilder(1, 480).AddTrack(conductor).AddTrack(t).Build());
}

// The sample of codec as a karaoke song: line n from starts[n] ms, a word every 300 ms.
std::string SampleSong(const QString& dir, const QString& name, TextCodec codec,
                       const std::vector<uint32_t>& starts) {
  const std::string bytes = test::LyricSampleOf(codec).bytes;
  TrackBuilder t;
  t.Tempo(0, 500000).NoteOn(0, 0, 60, 100);
  uint32_t now = 0;
  auto at = [&](uint32_t ms) {
    const uint32_t d = Ticks(ms) - now;
    now = Ticks(ms);
    return d;
  };
  size_t start = 0;
  for (size_t n = 0; n < starts.size() && start < bytes.size(); ++n) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    uint32_t ms = starts[n];
    t.Lyric(at(ms), "\r");
    for (size_t w = 0; w < line.size(); ms += 300) {
      const size_t blank = std::min(line.find(' ', w), line.size());
      t.Lyric(at(ms), line.substr(w, blank + 1 - w));
      w = blank + 1;
    }
  }
  t.NoteOff(at(starts.back() + 8000), 0, 60).EndOfTrack();
  return test::WriteSongFile((dir + "/" + name).toStdString(), SmfBuilder(0, 480).AddTrack(t).Build());
}

QString ShotPath(const QString& name) {
  QDir dir(QStringLiteral(ZELBRIN_BINARY_DIR));
  dir.mkpath(QStringLiteral("lyrics-screens"));
  return dir.filePath(QStringLiteral("lyrics-screens/%1.png").arg(name));
}

// Pixels of image that are exactly colour.
int CountOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
  return n;
}

QStringList Texts(const LyricFrame& frame) {
  QStringList out;
  for (const LaidOutLine& line : frame.lines) out.push_back(line.text);
  return out;
}

}  // namespace

class TestLyricsScreen : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  void Open() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    form->activateWindow();
  }
  // Waits until the closed screen is gone.
  bool ScreenGone() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return form->LyricsScreen.isNull();
  }
  PlayState State() { return form->PlayTransport().State(); }

 private slots:
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  void cleanup() { form.reset(); }

  void OpensFromMenuAndPanelAndClosesByEscAndF11() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    QCOMPARE(form->MenuLyricsScreen->shortcut(), QKeySequence(Qt::Key_F11));
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    QVERIFY(form->LyricsScreen->isFullScreen());
    QTest::keyClick(form->LyricsScreen, Qt::Key_Escape);
    QVERIFY(ScreenGone());

    QTest::mouseDClick(form->KaraokeView, Qt::LeftButton);
    QVERIFY(form->LyricsScreen);
    QVERIFY(form->LyricsScreen->isVisible());
    QTest::keyClick(form->LyricsScreen, Qt::Key_F11);
    QVERIFY(ScreenGone());
    // The menu entry toggles: a second use closes it.
    form->MenuLyricsScreen->trigger();
    form->MenuLyricsScreen->trigger();
    QVERIFY(ScreenGone());
  }

  // A screen closed just before the window goes (no event loop between) still goes before the
  // transport it listens to.
  void AClosedScreenGoesBeforeTheTransport() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    QStringList gone;
    connect(form->LyricsScreen, &QObject::destroyed, [&gone] { gone << "screen"; });
    // The track rows read the song; they go in the same step as the transport.
    connect(form->TrackView, &QObject::destroyed, [&gone] { gone << "tracks"; });
    QTest::keyClick(form->LyricsScreen, Qt::Key_Escape);
    form.reset();
    QCOMPARE(gone, QStringList({"screen", "tracks"}));
  }

  void CommandLineOpensTheSongOnTheScreen() {
    const std::string song = LyricSong(dir->path());
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini"), {"--karaoke-screen", song}));
    QTRY_VERIFY(form->LyricsScreen);
    QCOMPARE(form->MidiEngine().Song.FileName, song);
    form->LyricsScreen->resize(1920, 1080);
    form->PlayTransport().Seek(3200);
    QVERIFY(Texts(form->LyricsScreen->CurrentFrame()).contains("schwimmen auf dem See"));
  }

  // A later start with --karaoke-screen hands its song to the running window, which shows it on
  // the lyrics screen; "-f" with a name is still not taken from a later start.
  void ALaterStartOpensTheScreenWithItsSong() {
    Open();
    const std::string song = LyricSong(dir->path());
    form->UniqueInstance1OtherInstance({"-f", song});
    QTest::qWait(100);
    QVERIFY(form->MidiEngine().Song.FileName.empty());
    form->UniqueInstance1OtherInstance({"--karaoke-screen", song});
    QTRY_COMPARE(form->MidiEngine().Song.FileName, song);
    QVERIFY(form->LyricsScreen);
    QTRY_COMPARE(QApplication::activeWindow(), form->LyricsScreen.data());
    // Already open, it stays the one screen.
    const QPointer<TLyricsScreen> screen = form->LyricsScreen;
    const std::string other = SongWithoutLyrics(dir->path());
    form->UniqueInstance1OtherInstance({"--karaoke-screen", other});
    QTRY_COMPARE(form->MidiEngine().Song.FileName, other);
    QCOMPARE(form->LyricsScreen.data(), screen.data());
  }

  // Saves pictures of the screen at 1920x1080 into the build folder, for a person to look at;
  // each is checked only for showing what it is named after.
  void Screenshots() {
    Open();
    form->MenuLyricsScreen->trigger();
    TLyricsScreen* screen = form->LyricsScreen;
    QVERIFY(screen);
    screen->resize(1920, 1080);
    QStringList failed;
    const auto shoot = [&](const QString& name, const std::string& song, uint32_t ms) {
      if (form->MidiEngine().Song.FileName != song && form->LoadFile(song) != 0) failed << song.c_str();
      form->PlayTransport().Seek(ms);
      if (!screen->grab().save(ShotPath(name))) failed << name;
      return screen->CurrentFrame();
    };
    const QString d = dir->path();
    // German: three lines, then a gap of 7 s before the last one, with the count-in.
    const std::string german = SampleSong(d, "entchen.kar", TextCodec::Windows1252, {1000, 3500, 12000});
    QVERIFY(shoot("german", german, 4100).lines.at(0).sungWidth > 0);
    QCOMPARE(shoot("count-in", german, 10800).countInDots, 3);
    // Russian: a long wait first, which shows the title card.
    const std::string russian = SampleSong(d, "kalinka.kar", TextCodec::Windows1251, {20000, 23000, 26000});
    QVERIFY(shoot("title-card", russian, 2000).titleCard);
    QVERIFY(shoot("russian", russian, 23500).lines.at(0).sungWidth > 0);
    const std::string japanese = SampleSong(d, "sakura.kar", TextCodec::ShiftJIS, {1000, 4000, 7000});
    QVERIFY(shoot("japanese", japanese, 4500).lines.at(0).sungWidth > 0);
    QCOMPARE(failed, QStringList());
  }

  // The screen chosen from the menu is remembered and used from the next opening on.
  void ChosenScreenIsRemembered() {
    Open();
    emit form->MenuLyricsScreenChoice->aboutToShow();
    const QList<QAction*> entries = form->MenuLyricsScreenChoice->actions();
    QCOMPARE(entries.size(), QGuiApplication::screens().size());
    QVERIFY(!entries.back()->isChecked());
    entries.back()->trigger();
    // The offscreen platform's one screen has no name; a projector's is kept as it is.
    const QString name = QGuiApplication::screens().back()->name();
    QCOMPARE(LoadLyricsScreenName(dir->filePath("Zelbrin.ini")), name);
    form.reset();
    Open();
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    QCOMPARE(form->LyricsScreen->screen()->name(), name);
    QVERIFY(SaveLyricsScreenName(dir->filePath("Zelbrin.ini"), "HDMI-1"));
    QCOMPARE(LoadLyricsScreenName(dir->filePath("Zelbrin.ini")), QString("HDMI-1"));
    // A screen that is gone: the window's own.
    form->MenuLyricsScreen->trigger();
    QVERIFY(ScreenGone());
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    QCOMPARE(form->LyricsScreen->screen(), form->screen());
  }

  void FollowsTheLoadedSong() {
    Open();
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    form->LyricsScreen->resize(1920, 1080);
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->PlayTransport().Seek(1700);
    const LyricFrame mid = form->LyricsScreen->CurrentFrame();
    QVERIFY(!mid.titleCard);
    QVERIFY(Texts(mid).contains("Alle meine Entchen"));
    // The next song replaces it, and without lyrics only its title card shows.
    QCOMPARE(form->LoadFile(SongWithoutLyrics(dir->path())), 0);
    form->PlayTransport().Seek(2000);
    const LyricFrame card = form->LyricsScreen->CurrentFrame();
    QVERIFY(card.titleCard);
    QVERIFY(Texts(card).contains("Kein Text"));
  }

  // A file handed over by a second start (a file manager at a party) plays on the screen the
  // singers read: the main window does not come up over it.
  void ASecondStartKeepsTheScreenInFront() {
    Open();
    QCOMPARE(form->LoadFile(SongWithoutLyrics(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    QPointer<TLyricsScreen> screen = form->LyricsScreen;
    QVERIFY(screen);
    QTRY_COMPARE(QApplication::activeWindow(), screen.data());
    const std::string next = LyricSong(dir->path());
    form->UniqueInstance1OtherInstance({next});
    QTRY_COMPARE(form->MidiEngine().Song.FileName, next);
    QCoreApplication::processEvents();
    QCOMPARE(form->LyricsScreen.data(), screen.data());
    QCOMPARE(QApplication::activeWindow(), screen.data());
  }

  void KeysActThroughTheTransport() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    TLyricsScreen* screen = form->LyricsScreen;
    QVERIFY(screen);
    form->PlayTransport().Stop();
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(State(), PlayState::Playing);
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(State(), PlayState::Paused);

    QTest::keyClick(screen, Qt::Key_PageUp);
    QTest::keyClick(screen, Qt::Key_PageUp);
    QTest::keyClick(screen, Qt::Key_PageDown);
    QCOMPARE(form->SpinEditTranspose->value(), 1);
    QCOMPARE(form->MidiEngine().Song.Transpose.load(), 1);
    QCOMPARE(screen->Note(), QString("Transponiert: +1"));
    // At the end of the range the key changes nothing, and the screen says where it stays.
    form->SpinEditTranspose->setValue(-12);
    QTest::keyClick(screen, Qt::Key_PageDown);
    QCOMPARE(screen->Note(), QString("Transponiert: -12"));
    form->SpinEditTranspose->setValue(1);

    form->PlayTransport().Seek(6000);
    QTest::keyClick(screen, Qt::Key_Right);
    QCOMPARE(form->PlayingPositionMs(), 11000);
    QTest::keyClick(screen, Qt::Key_Left);
    QTest::keyClick(screen, Qt::Key_Left);
    QCOMPARE(form->PlayingPositionMs(), 1000);
    QTest::keyClick(screen, Qt::Key_Left);  // not before the start
    QCOMPARE(form->PlayingPositionMs(), 0);
  }

  // A seek back from the screen while the song's last note rings out plays on from there: the
  // end of the tail neither stops the song nor moves the playlist on.
  void ASeekDuringTheTailPlaysOn() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    TLyricsScreen* screen = form->LyricsScreen;
    QVERIFY(screen);
    form->SeekTo(11500);
    QTRY_VERIFY_WITH_TIMEOUT(form->RingingOut(), 3000);
    QTest::keyClick(screen, Qt::Key_Left);
    QTest::qWait(2300);
    QCOMPARE(State(), PlayState::Playing);
    QVERIFY2(form->PlayingPositionMs() < 11500, QByteArray::number(form->PlayingPositionMs()));
  }

  // The dialog's colours and picture show on the open screen at once; cancelled, the screen
  // looks as before and nothing is kept; confirmed, the next opening looks the same.
  void LookIsShownAtOnceAndRememberedWhenConfirmed() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    TLyricsScreen* screen = form->LyricsScreen;
    QVERIFY(screen);
    screen->resize(960, 540);
    form->PlayTransport().Seek(1700);
    const auto shown = [&] { return screen->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QCOMPARE(shown().pixelColor(5, 5), LyricsScreenLook{}.background);

    // E on the screen opens it there, for a room with one screen.
    QTest::keyClick(screen, Qt::Key_E);
    auto* dialog = qobject_cast<TLyricsScreenDialog*>(form->LyricsLookDialog.data());
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), screen);
    const QColor background(0x20, 0x30, 0x40), sung(0xff, 0x80, 0x00);
    dialog->SetColour(TLyricsScreenDialog::Part::Background, background);
    dialog->SetColour(TLyricsScreenDialog::Part::Sung, sung);
    QImage image = shown();
    QCOMPARE(image.pixelColor(5, 5), background);
    QVERIFY(CountOf(image, sung) > 50);
    QCOMPARE(CountOf(image, LyricsScreenLook{}.sung), 0);

    // A file that is no picture is refused with its name; a picture fills the screen.
    const QString broken = dir->filePath("kaputt.png");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    file.close();
    QVERIFY(!dialog->ChoosePicture(broken));
    QVERIFY(dialog->PictureNote().contains("kaputt.png"));
    QVERIFY(dialog->Look().picture.isEmpty());
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(0xc0, 0x10, 0x10));
    const QString good = dir->filePath("buehne.png");
    QVERIFY(picture.save(good));
    QVERIFY(dialog->ChoosePicture(good));
    QVERIFY(dialog->PictureNote().isEmpty());
    QCOMPARE(shown().pixelColor(5, 5), QColor(0xc0, 0x10, 0x10));
    QCOMPARE(shown().pixelColor(955, 535), QColor(0xc0, 0x10, 0x10));

    dialog->reject();
    QCOMPARE(shown().pixelColor(5, 5), LyricsScreenLook{}.background);
    QCOMPARE(LoadLyricsScreenLook(dir->filePath("Zelbrin.ini")), LyricsScreenLook{});

    QTRY_VERIFY(!form->LyricsLookDialog);
    form->LyricsScreenLookClick();
    dialog = qobject_cast<TLyricsScreenDialog*>(form->LyricsLookDialog.data());
    QVERIFY(dialog);
    QVERIFY(dialog->ChoosePicture(good));
    dialog->SetColour(TLyricsScreenDialog::Part::Text, QColor(0xff, 0xff, 0x80));
    const LyricsScreenLook chosen = dialog->Look();
    dialog->accept();
    QCOMPARE(LoadLyricsScreenLook(dir->filePath("Zelbrin.ini")), chosen);
    form->CloseLyricsScreen();
    QVERIFY(ScreenGone());
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    QCOMPARE(form->LyricsScreen->Look(), chosen);
  }

  // Values nobody's dialog wrote fall back to the defaults one by one; the rest is kept.
  void LookFromTheSettingsFileIsChecked() {
    const QString ini = dir->filePath("Zelbrin.ini");
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "[LyricsScreen]\r\nScreen=HDMI-1\r\nBackground=red\r\nText=#12345\r\nSung=#00ff00\r\n"
        "Preview=#zzzzzz\r\nFont=  \r\nBold=0\r\nPicture=/bilder/b\xFChne.png\r\n");
    file.close();
    LyricsScreenLook expected;
    expected.sung = QColor(0, 0xff, 0);
    expected.bold = false;
    expected.picture = QFile::decodeName("/bilder/b\xFChne.png");
    QCOMPARE(LoadLyricsScreenLook(ini), expected);
    QVERIFY(SaveLyricsScreenLook(ini, expected));
    QCOMPARE(LoadLyricsScreenLook(ini), expected);
    QCOMPARE(LoadLyricsScreenName(ini), QString("HDMI-1"));
  }

  // The offset moves the lyrics against the song: +100 ms shows at 1.5 s what is sung at 1.6 s.
  void OffsetShiftsTheLyrics() {
    Open();
    QCOMPARE(form->LoadFile(LyricSong(dir->path())), 0);
    form->MenuLyricsScreen->trigger();
    TLyricsScreen* screen = form->LyricsScreen;
    QVERIFY(screen);
    screen->resize(1920, 1080);
    QSignalSpy changed(screen, &TLyricsScreen::LyricOffsetChanged);
    form->PlayTransport().Seek(1600);
    const double atSongTime = screen->CurrentFrame().lines.at(0).sungWidth;
    form->PlayTransport().Seek(1500);
    QTest::keyClick(screen, Qt::Key_Plus);
    QTest::keyClick(screen, Qt::Key_Plus);
    QCOMPARE(screen->LyricOffsetMs(), 100);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(screen->CurrentFrame().lines.at(0).sungWidth, atSongTime);
    QTest::keyClick(screen, Qt::Key_Minus);
    QCOMPARE(screen->LyricOffsetMs(), 50);
    QVERIFY(screen->CurrentFrame().lines.at(0).sungWidth < atSongTime);

    // Remembered for the song: another song starts at 0, and loading this one brings it back,
    // also under another name for the same file and after a new start of the program.
    const std::string song = form->MidiEngine().Song.FileName;
    QCOMPARE(form->LoadFile(SongWithoutLyrics(dir->path())), 0);
    QCOMPARE(screen->LyricOffsetMs(), 0);
    form.reset();
    Open();
    form->MenuLyricsScreen->trigger();
    QVERIFY(form->LyricsScreen);
    const QString relative = QDir::current().relativeFilePath(QString::fromStdString(song));
    QCOMPARE(form->LoadFile(relative.toStdString()), 0);
    QCOMPARE(form->LyricsScreen->LyricOffsetMs(), 50);
  }
};

QTEST_MAIN(TestLyricsScreen)
#include "tst_LyricsScreen.moc"
