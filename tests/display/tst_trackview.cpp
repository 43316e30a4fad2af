// Track rows: positions, label texts and colours, widths, and the solo and mute buttons.
#include <QCoreApplication>
#include <QTest>

#include "DisplaySongs.h"
#include "ViewWindow.h"
#include "display/DisplayScale.h"
#include "song/PlaybackState.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {
// Backgrounds of a clip row: the first for a track that is heard, the second for one that is muted
// or shut out by another track's solo.
const QColor kSounds(53, 53, 53);
const QColor kSilenced(96, 96, 96);

// QLabel draws its text in the palette's WindowText role, so this reads the colour the user sees.
QColor TextColor(const QLabel* label) {
  return label->palette().color(QPalette::WindowText);
}
}  // namespace

// Most tests here fill a song, let BuildTrackView create one info panel and one clip panel per
// track, and then read geometry, texts and colours straight from the widgets. CurrentSong and
// AnySolo are globals that outlast a single test, so cleanup resets them.
class TrackViewTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this after each test function, also after a failed one. The songs are local to
  // the tests, so a pointer left in CurrentSong would dangle in the next test.
  void cleanup() {
    CurrentSong.store(nullptr);
    AnySolo.store(false);
  }

  void rowsOfSixteenTracks() {
    // Declared before the view so that it is destroyed after it: the clip panels point into
    // song.Tracks.
    TSMF song;
    FillSong(song, NumberedTracks(16), 20000);
    ViewWindow view;
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    // The manager is only as tall as the header above the rows, so its height is also where the
    // first row starts.
    const int header = view.manager->height();
    QCOMPARE(header, ScaleS(26, ScreenPPI(view.manager)));
    QCOMPARE(view.manager->Color(), QColor(42, 42, 42));
    QCOMPARE(view.manager->InfoPanels.size(), size_t{16});
    QCOMPARE(view.manager->ClipPanels.size(), size_t{16});
    // i is the track number. Song tracks are used from index 1 and panels from 0, so row i - 1
    // shows Tracks[i]; row 16 starts at header + 600.
    for (int i = 1; i <= 16; ++i) {
      TTrackInfoPanel* info = view.manager->InfoPanels[i - 1];
      TTrackClipPanel* clip = view.manager->ClipPanels[i - 1];
      // Only the width follows the screen's PPI; the row height stays at 40 pixels, which keeps
      // info and clip rows level with each other.
      QCOMPARE(info->geometry(), QRect(0, header + (i - 1) * 40, ScaleS(280, ScreenPPI(info)), 40));
      QCOMPARE(clip->geometry(), QRect(0, header + (i - 1) * 40, 600 - 3, 40));
      QCOMPARE(info->ClipPanel, clip);
      QCOMPARE(clip->Track, &song.Tracks[i]);
      QCOMPARE(clip->BackColor, kSounds);
      QCOMPARE(info->Color(), kSounds);
      QCOMPARE(info->SoloButton->Down, false);
    }
    QCOMPARE(view.manager->BarPanel->geometry(), QRect(0, 0, 598, header));
    QCOMPARE(view.manager->BarPanel->Color(), QColor(146, 192, 236));
    QCOMPARE(view.manager->BarPanel->TopStrip->geometry(), QRect(0, 0, 598, 12));
  }

  // Hundreds of tracks each get their row; past the most rows the view shows, the tracks
  // still play but have none.
  void rowsOfManyTracks() {
    TSMF song;
    FillSong(song, NumberedTracks(TTrackManagerPanel::kMaxRows + 6), 20000);
    ViewWindow view;
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    QCOMPARE(view.manager->InfoPanels.size(), size_t{TTrackManagerPanel::kMaxRows});
    QCOMPARE(view.manager->ClipPanels.size(), size_t{TTrackManagerPanel::kMaxRows});
    // A row far down still maps to its own track; this needs kMaxRows to be at least 380.
    QCOMPARE(view.manager->ClipPanels[380 - 1]->Track, &song.Tracks[380]);
    QCOMPARE(view.manager->RowsHeight(), view.manager->height() + TTrackManagerPanel::kMaxRows * 40);
  }

  void labelsAreFilledAtPaint() {
    TSMF song;
    // Each plan gives name, events, instrument and byte count. The second uses single-byte
    // accented letters, and the third has a trailing blank in its name.
    std::vector<TrackPlan> tracks = {
        {"MIDI File Format 1", {{10, 0x403C90}}, "Acoustic Grand Piano", 1234},
        {"Caf\xe9", {}, "Blockfl\xf6te", 0},
        {"MIDI File Format 1 ", {{10, 0x403C90}}, "", 5},
    };
    FillSong(song, tracks, 1000);
    song.Tracks[1].ProgChangeValue = 7;
    ViewWindow view;
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    TTrackInfoPanel* first = view.manager->InfoPanels[0];
    QCOMPARE(first->NameLabel->text(), QString());  // not before the first paint
    // Rendering the window into a pixmap runs the paint code, which fills the labels, without
    // waiting for an event loop.
    view.window->grab();
    QCOMPARE(first->NumberLabel->text(), QStringLiteral("1"));
    QCOMPARE(first->NameLabel->text(), QStringLiteral("MIDI File Format 1"));
    QCOMPARE(first->NameLabel->toolTip(), QStringLiteral("MIDI File Format 1"));
    QCOMPARE(TextColor(first->NameLabel), QColor(255, 255, 160));
    QCOMPARE(first->InstrLabel->text(), QStringLiteral("Acoustic Grand Piano"));
    QCOMPARE(first->InstrLabel->toolTip(), QStringLiteral("Acoustic Grand Piano"));
    QCOMPARE(first->ProgLabel->text(), QStringLiteral("7"));
    QCOMPARE(first->BytesLabel->text(), QStringLiteral("1234 Bytes"));
    QCOMPARE(first->EventsLabel->text(), QStringLiteral("1 Events"));

    TTrackInfoPanel* second = view.manager->InfoPanels[1];
    QCOMPARE(second->NameLabel->text(), QStringLiteral("Café"));         // Windows-1252 shown as UTF-8
    QCOMPARE(second->InstrLabel->text(), QStringLiteral("Blockflöte"));  // the instrument as well
    QCOMPARE(TextColor(second->NameLabel), QColor(Qt::white));
    // A byte count of 0 leaves the label empty, whereas 0 events are written out.
    QCOMPARE(second->BytesLabel->text(), QString());
    QCOMPARE(second->EventsLabel->text(), QStringLiteral("0 Events"));
    // The comparison is exact: a blank more is an ordinary name.
    QCOMPARE(TextColor(view.manager->InfoPanels[2]->NameLabel), QColor(Qt::white));

    // Names are read in the song's code page.
    song.Tracks[2].TrackName = "\xCA\xE0\xEB\xE8\xED\xEA\xE0";
    song.Tracks[2].InstrName = "\xC1\xE0\xF1";
    // The encoding belongs to the song, not to the track, and must be set before the labels are
    // next filled: byte 0xCA is К in Windows-1251 but Ê in Windows-1252.
    song.MyTextList.Encoding = TextCodec::Windows1251;
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    view.window->grab();
    QCOMPARE(view.manager->InfoPanels[1]->NameLabel->text(), QStringLiteral("Калинка"));
    QCOMPARE(view.manager->InfoPanels[1]->InstrLabel->text(), QStringLiteral("Бас"));
    // The rebuild may have replaced the panels, so the earlier pointer must not be used any more.
    first = view.manager->InfoPanels[0];

    // Large counts are rounded until they fit their label; the tooltip keeps them exact.
    first->SetNumBytes(QStringLiteral("8000004"));
    first->SetNumMIDImessages(QStringLiteral("2000000"));
    view.window->grab();
    for (const QLabel* label : {first->BytesLabel, first->EventsLabel}) {
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
               qPrintable(label->text()));
    }
    // Which form appears depends on the font, so each is accepted. 8000004 / 1024 is 7812.5 and a
    // little more, hence 7813 KB; divided by 1024 again it is about 7.6, hence 8 MB.
    QVERIFY2(QStringList({"8000004 Bytes", "7813 KB", "8 MB"}).contains(first->BytesLabel->text()),
             qPrintable(first->BytesLabel->text()));
    QVERIFY2(
        QStringList({"2000000 Events", "2000000 Ev.", "2,0 Mio. Ev."}).contains(first->EventsLabel->text()),
        qPrintable(first->EventsLabel->text()));
    QCOMPARE(first->BytesLabel->toolTip(), QStringLiteral("8000004 Bytes"));
    QCOMPARE(first->EventsLabel->toolTip(), QStringLiteral("2000000 Events"));

    // Label sizes stay as placed, whatever the text.
    const double ppi = ScreenPPI(first);
    QCOMPARE(first->NameLabel->x(), ScaleEven(36, ppi));
    QCOMPARE(first->NameLabel->width(), ScaleEven(148, ppi));
    // Only x is scaled. The buttons are 16 pixels high, so the second one at y = 21 leaves a gap
    // of 2 below the first, which ends at 19.
    QCOMPARE(first->SoloButton->geometry(), QRect(ScaleEven(258, ppi), 3, 16, 16));
    QCOMPARE(first->MuteButton->geometry(), QRect(ScaleEven(258, ppi), 21, 16, 16));
  }

  void widthsFollowTheColumns() {
    ViewWindow view(280, 600);
    view.manager->SetClipWidths(700);  // no song: the ruler only
    QCOMPARE(view.manager->BarPanel->width(), 698);
    const int managerWidth = view.manager->width();
    // With no rows to resize, the call leaves the manager's width alone as well.
    view.manager->GrowInfoWidths(100);
    QCOMPARE(view.manager->width(), managerWidth);

    TSMF song;
    FillSong(song, NumberedTracks(3), 3000);
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    view.manager->SetClipWidths(900);
    // SetClipWidths takes 2 pixels off the given width for rows and ruler alike, 900 giving 898,
    // and unlike the info rows the clips also shrink.
    for (auto& clip : view.manager->ClipPanels) QCOMPARE(clip->width(), 898);
    QCOMPARE(view.manager->BarPanel->width(), 898);
    view.manager->SetClipWidths(300);
    for (auto& clip : view.manager->ClipPanels) QCOMPARE(clip->width(), 298);

    const int infoWidth = view.manager->InfoPanels[0]->width();
    view.manager->GrowInfoWidths(100);  // never narrower
    for (auto& info : view.manager->InfoPanels) QCOMPARE(info->width(), infoWidth);
    // The manager does follow the smaller width, 100 - 2, while its rows keep theirs.
    QCOMPARE(view.manager->width(), 98);
    // The same 2 pixels come off here, so 52 more makes each row 50 wider.
    view.manager->GrowInfoWidths(infoWidth + 52);
    for (auto& info : view.manager->InfoPanels) QCOMPARE(info->width(), infoWidth + 50);
  }

  void soloAndMute() {
    VirtualEngine ve;
    // A reference to the engine's own song, so that the buttons, the engine and the checks share
    // the same flags.
    TSMF& song = ve.engine->Song;
    FillSong(song, NumberedTracks(4), 5000);
    ViewWindow view(280, 600, ve.engine.get());
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    auto& infos = view.manager->InfoPanels;
    auto colors = [&] {
      QList<QColor> list;
      for (auto& clip : view.manager->ClipPanels) list << clip->BackColor;
      return list;
    };

    // Solo: the flags (AnySolo too, so that no note of a track being silenced starts after the
    // reset) and the reset at once, recolouring once the posted message is handled.
    infos[1]->SoloButton->Click();
    QVERIFY(song.Tracks[2].Solo.load());
    QCOMPARE(ve.Resets(), 1);
    QCOMPARE(AnySolo.load(), true);
    // Delivers just this event type to the manager, at once, since the test runs no event loop.
    // Without it the rows would keep their old colours.
    QCoreApplication::sendPostedEvents(view.manager, TTrackManagerPanel::kUpdateClipColorsEvent);
    QCOMPARE(AnySolo.load(), true);
    QCOMPARE(colors(), (QList<QColor>{kSilenced, kSounds, kSilenced, kSilenced}));

    // Mute while another track is soloed: flag only, no colour, no reset.
    infos[2]->MuteButton->Click();
    QVERIFY(infos[2]->MuteButton->Down);
    QVERIFY(song.Tracks[3].Mute.load());
    QCOMPARE(ve.Resets(), 1);
    QCOMPARE(colors(), (QList<QColor>{kSilenced, kSounds, kSilenced, kSilenced}));

    // Releasing the solo recolours by the mute flags.
    infos[1]->SoloButton->Click();
    QVERIFY(!song.Tracks[2].Solo.load());
    QCOMPARE(ve.Resets(), 2);
    QCoreApplication::sendPostedEvents(view.manager, TTrackManagerPanel::kUpdateClipColorsEvent);
    QCOMPARE(AnySolo.load(), false);
    // Track 3 was muted during the solo, and only now does its flag show as a colour.
    QCOMPARE(colors(), (QList<QColor>{kSounds, kSounds, kSilenced, kSounds}));

    // Mute without solo: colour at once, reset only when pressing.
    infos[0]->MuteButton->Click();
    // No posted event is involved here: the colour has changed by the time Click returns.
    QCOMPARE(colors()[0], kSilenced);
    QCOMPARE(ve.Resets(), 3);
    infos[0]->MuteButton->Click();
    QCOMPARE(colors()[0], kSounds);
    QVERIFY(!song.Tracks[1].Mute.load());
    QCOMPARE(ve.Resets(), 3);

    // Two solos: the second release keeps AnySolo while the first stays.
    infos[0]->SoloButton->Click();
    infos[3]->SoloButton->Click();
    infos[0]->SoloButton->Click();
    // The three clicks are followed by one delivery, so the colours must come from the flags as
    // they now stand, with only track 4 soloed.
    QCoreApplication::sendPostedEvents(view.manager, TTrackManagerPanel::kUpdateClipColorsEvent);
    QCOMPARE(AnySolo.load(), true);
    QCOMPARE(colors(), (QList<QColor>{kSilenced, kSilenced, kSilenced, kSounds}));

    // A new song: only its rows, nothing muted or soloed.
    FillSong(song, NumberedTracks(2), 2000);
    // Leftover flags set by hand. The build must clear them, along with AnySolo, which is still
    // true from track 4's solo.
    song.Tracks[1].Mute.store(true);
    song.Tracks[2].Solo.store(true);
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    QCOMPARE(view.manager->InfoPanels.size(), size_t{2});
    QCOMPARE(view.manager->ClipPanels.size(), size_t{2});
    // Counting the column's child widgets, not just the lists, shows that the four old rows are
    // really gone.
    QCOMPARE(view.infoColumn->findChildren<TTrackInfoPanel*>().size(), 2);
    QCOMPARE(view.clipColumn->findChildren<TTrackClipPanel*>().size(), 2);
    QVERIFY(!song.Tracks[1].Mute.load() && !song.Tracks[2].Solo.load());
    QCOMPARE(AnySolo.load(), false);
    QVERIFY(!view.manager->InfoPanels[1]->SoloButton->Down);
  }

  void mouseClickTogglesAButton() {
    TMyPanelAsButton button;
    button.resize(16, 16);
    QCOMPARE(button.DownColor, QColor(255, 255, 0));
    QCOMPARE(button.UpColor, QColor(192, 192, 192));
    // Without a position, the click lands in the widget's centre, so it goes through the real
    // mouse handling instead of Click().
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.Down);
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(!button.Down);
  }

  // The lowest byte is the numerator and the next one the power of two of the denominator:
  // 0x08180306 gives 6 and 2^3, so 6/8. The two upper bytes do not show in the text.
  void timeSignatureText_data() {
    QTest::addColumn<uint32_t>("timeSig");
    QTest::addColumn<QString>("text");
    QTest::newRow("4/4") << 0x08180204u << "4/4";
    QTest::newRow("6/8") << 0x08180306u << "6/8";
    QTest::newRow("3/2") << 0x00000103u << "3/2";
    // An exponent byte of 255 still has to give a defined text; the denominator comes out as 2^63,
    // which needs an unsigned 64-bit value.
    QTest::newRow("corrupt exponent") << 0x0000FF05u << "5/9223372036854775808";
  }
  void timeSignatureText() {
    QFETCH(uint32_t, timeSig);
    QFETCH(QString, text);
    QCOMPARE(TTrackManagerPanel::TimeSigText(timeSig), text);
  }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TrackViewTest)
#include "tst_trackview.moc"
