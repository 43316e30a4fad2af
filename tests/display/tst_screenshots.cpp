// Saves pictures of the track view and both karaoke pages into the build folder, for a person to
// look at. Nothing is compared here: the other tests check the pixels that matter.
#include <QDir>
#include <QFontDatabase>
#include <QTest>

#include "DisplaySongs.h"
#include "ViewWindow.h"
#include "display/KaraokePanel.h"
#include "song/PlaybackState.h"
#include "support/LyricSamples.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {
QString ShotPath(const char* name) {
  QDir dir(QStringLiteral(ZELBRIN_BINARY_DIR));
  dir.mkpath(QStringLiteral("display-screens"));
  return dir.filePath(QStringLiteral("display-screens/%1.png").arg(QLatin1String(name)));
}

// 16 tracks of notes spread over a minute, with a few reader-given and Windows-1252 names.
std::vector<TrackPlan> SixteenTracks() {
  std::vector<TrackPlan> tracks;
  for (int t = 1; t <= 16; ++t) {
    // The name of track 5 is split into two literals because a hex escape takes in every hex digit
    // after it: in one piece, the b of "ber" would join \xfc.
    TrackPlan plan{t == 1 ? "MIDI File Format 1"
                          : (t == 5 ? "Gitarre \xfc"
                                      "ber alles"
                                    : "Spur " + std::to_string(t)),
                   {},
                   t == 10 ? "Standard Kit" : "Acoustic Grand Piano",
                   static_cast<uint32_t>(t * 1111)};
    // Later tracks start later and are sparser: track 1 begins at 200 ms with a note every 107 ms,
    // track 16 at 3200 ms with one every 362. The notes stay within 30 to 99.
    for (uint32_t ms = 200 * static_cast<uint32_t>(t); ms < 60000; ms += 90 + 17 * static_cast<uint32_t>(t))
      plan.events.push_back({ms, 0x90u | ((30u + (ms / 97 + t * 5) % 70) << 8) | (90u << 16)});
    tracks.push_back(plan);
  }
  return tracks;
}
}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() {
    Playing.store(false);
    CurrentSong.store(nullptr);
    Elapsed.store(0);
  }

  void trackView() {
    TSMF song;
    FillSong(song, SixteenTracks(), 60000);
    ViewWindow view(280, 700);
    view.window->setStyleSheet(QString());
    view.window->setAutoFillBackground(true);
    QPalette palette = view.window->palette();
    palette.setColor(QPalette::Window, QColor(81, 81, 81));
    view.window->setPalette(palette);
    // The rows must be built first: the build creates the panels set below and clears the mute and
    // solo flags.
    view.manager->BuildTrackView(view.infoColumn, view.clipColumn);
    view.manager->SetClipWidths(700);
    view.manager->TimeSigLabel->setText(QStringLiteral("3/4"));
    view.manager->TempoLabel->setText(QStringLiteral("96 BPM"));
    song.Tracks[3].Mute.store(true);
    // Tracks count from 1 and panels from 0, so this is the button of track 3. Down is set
    // directly, without a click, so UpdateClipColors has to be called by hand.
    view.manager->InfoPanels[2]->MuteButton->Down = true;
    view.manager->InfoPanels[7]->SoloButton->Down = true;
    view.manager->UpdateClipColors();
    // 25000 of 60000 ms puts the border between played and coming notes near x 290 of 698.
    Elapsed.store(25000);
    view.manager->RepaintClips();
    QVERIFY(view.window->grab().save(ShotPath("trackview")));
  }

  void karaokePages() {
    VirtualEngine ve;
    QCOMPARE(ve.engine->LoadSongFile(WriteKaraokeFile()), 0);
    TSMF& song = ve.engine->Song;
    TLyricLines lines;
    TKaraokePanel panel(nullptr, lines);
    panel.resize(700, 238);
    QVERIFY(panel.grab().save(ShotPath("karaoke-information")));

    TSMF::Rewind();
    Playing.store(true);
    for (int64_t ms = 0; ms <= 3600; ms += 100) lines.StepLyrics(song, ms, &panel);
    QVERIFY(panel.grab().save(ShotPath("karaoke-lyrics")));
  }

  // Lyrics in Japanese (Shift-JIS) and Russian (Windows-1251), as a karaoke file holds them,
  // one line a second; the picture shows the third line half sung.
  void karaokeInOtherScripts() {
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")))
      qWarning("Noto Sans CJK is not installed (fonts-noto-cjk): the Japanese picture may show boxes");
    for (const auto& [codec, name] : {std::pair{TextCodec::ShiftJIS, "karaoke-japanese"},
                                      std::pair{TextCodec::Windows1251, "karaoke-russian"}}) {
      const std::string bytes = LyricSampleOf(codec).bytes;
      TrackBuilder words;
      uint32_t delta = 0;
      for (size_t start = 0; start < bytes.size();) {
        // Without a final newline find() gives npos, which min() cuts to the size; start then
        // passes the size and the loop ends.
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        words.Lyric(delta, "\r");
        // Two syllables a line, the second a quarter later.
        const size_t half = start + (end - start) / 2 / 2 * 2;
        // half is an even number of bytes from start, 14 / 2 / 2 * 2 = 6 for a 14-byte line, so a
        // line of two-byte characters is not cut inside one.
        words.Lyric(0, bytes.substr(start, half - start)).Lyric(240, bytes.substr(half, end - half));
        // 240 + 720 = 960 ticks from line to line are two quarters, one second at the default
        // tempo of 120 BPM.
        delta = 720;
        start = end + 1;
      }
      words.NoteOn(0, 0, 60, 1).EndOfTrack(480);
      const Bytes image = SmfBuilder(1, 480).AddTrack(words).Build();
      TSMF song;
      QCOMPARE(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "lied.mid"), 0);
      QCOMPARE(song.MyTextList.Encoding, codec);
      CurrentSong.store(&song);
      TLyricLines lines;
      TKaraokePanel panel(nullptr, lines);
      panel.resize(700, 238);
      Playing.store(true);
      // The third line starts at 2000 ms and its second syllable at 2250, so 2100 falls between
      // them.
      lines.SeekLyrics(song, 2100, &panel);
      QVERIFY(!lines.Line(4).empty());
      QVERIFY(panel.grab().save(ShotPath(name)));
      Playing.store(false);
      // song dies at the end of each pass, so the global pointer to it must be cleared before
      // that.
      CurrentSong.store(nullptr);
    }
  }
};

QTEST_MAIN(ScreenshotTest)
#include "tst_screenshots.moc"
