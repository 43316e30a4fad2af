// The five lyric lines stepped along the chain, and the two pages of the karaoke panel.
#include <QTest>

#include "DisplaySongs.h"
#include "ViewWindow.h"
#include "display/KaraokePanel.h"
#include "song/PlaybackState.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {
using Lines = std::array<std::string, 5>;
using Chain = std::vector<std::pair<uint32_t, std::string>>;

// Steps a fresh set of lines through the chain at each elapsed time and returns the lines.
struct Stepper {
  TSMF song;
  TLyricLines lines;
  explicit Stepper(const Chain& chain) {
    FillSong(song, {{"t", {}}}, 10000);
    SetLyrics(song, chain);
  }
  bool Step(int64_t elapsed) { return lines.StepLyrics(song, elapsed, nullptr); }
  std::string Cursor() const { return song.MyTextList.LyricChain->Text; }
};
}  // namespace

class KaraokeTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() {
    CurrentSong.store(nullptr);
    Playing.store(false);
  }

  void lineBreaksMoveTheLinesUp() {
    Stepper s({{0, "\r"},
               {100, "Hel"},
               {200, "lo"},
               {300, "\r"},
               {400, "World"},
               {500, "\r"},
               {600, "Bye"},
               {700, "end"}});
    QCOMPARE(s.Step(0), false);
    QCOMPARE(s.lines.Lines, (Lines{"", "", "", "Hello", "World"}));
    QCOMPARE(s.Cursor(), std::string("Hel"));
    QCOMPARE(s.Step(250), false);
    QCOMPARE(s.lines.Lines, (Lines{"", "", "Hello", "Hello", "World"}));
    QCOMPARE(s.Step(450), false);
    QCOMPARE(s.lines.Lines, (Lines{"", "Hello", "World", "World", "Bye"}));
    // The walker that fills lines 4 and 5 stops on the last node; line 5 starts with its text.
    QCOMPARE(s.Step(10000), true);
    QCOMPARE(s.lines.Lines, (Lines{"Hello", "World", "Bye", "Bye", "end"}));
    QCOMPARE(s.Cursor(), std::string("end"));
    // The last node is never processed: line 3 does not grow, however late it gets.
    QCOMPARE(s.Step(20000), true);
    QCOMPARE(s.lines.Line(3), std::string("Bye"));
  }

  void dueNodesOfOneTick() {
    Stepper s({{5000, "A"}, {6010, "b"}, {6050, "c"}, {6090, "d"}, {6100, "e"}, {9000, "z"}});
    // The first node is taken at once although it lies in the future; the second waits.
    QCOMPARE(s.Step(0), false);
    QCOMPARE(s.lines.Line(3), std::string("A"));
    QCOMPARE(s.Step(6000), false);
    QCOMPARE(s.lines.Line(3), std::string("A"));
    QCOMPARE(s.Step(6099), false);
    QCOMPARE(s.lines.Line(3), std::string("Abcd"));
    QCOMPARE(s.Cursor(), std::string("e"));
    QCOMPARE(s.Step(-5), false);  // a negative clock is before every node
    QCOMPARE(s.Cursor(), std::string("e"));
  }

  void textsWithControlBytesOrReturns() {
    Stepper s({{0, "\r"},
               {10, "\x01note"},
               {20, "sung"},
               {30, "word\r"},
               {40, "Caf\xe9"},
               {50, "\r"},
               {60, "x"},
               {70, ""},
               {80, "last"}});
    s.Step(0);
    // Line 4 leaves out the syllable that starts with a control byte.
    QCOMPARE(s.lines.Line(4), std::string("sung"));
    QCOMPARE(s.lines.Line(5), std::string("word\rCafé"));
    s.Step(20);
    QCOMPARE(s.lines.Line(3), std::string("\x01notesung"));
    // "word" + CR is a line break: not added to line 3, it starts the new line 4.
    s.Step(30);
    QCOMPARE(s.lines.Lines, (Lines{"", "\x01notesung", "", "word\rCafé", "x"}));
    s.Step(40);
    QCOMPARE(s.lines.Line(3), std::string("Café"));
    // An empty text ends a collected line and adds nothing.
    s.Step(75);
    QCOMPARE(s.lines.Lines, (Lines{"\x01notesung", "Café", "x", "x", ""}));
  }

  void clearingLines() {
    TLyricLines lines;
    lines.Lines = {"1", "2", "3", "4", "5"};
    lines.ClearLyricLines();
    QCOMPARE(lines.Lines, (Lines{"", "", "", "", "5"}));
    lines.EmptyAllLines();
    QCOMPARE(lines.Lines, Lines{});
    TSMF song;
    FillSong(song, {{"t", {}}}, 0);
    QCOMPARE(lines.StepLyrics(song, 0, nullptr), true);  // no chain: nothing to step
  }

  void informationPageWritesDashes() {
    TSMF song;
    FillSong(song, {{"", {}, ""}, {"Bass", {}, "Electric Bass"}}, 1000);
    TLyricLines lines;
    TKaraokePanel panel(nullptr, lines);
    panel.resize(600, 238);
    const QImage image = panel.grab().toImage();
    QCOMPARE(song.Tracks[1].TrackName, std::string("-"));
    QCOMPARE(song.Tracks[1].InstrName, std::string("-"));
    QCOMPARE(song.Tracks[2].TrackName, std::string("Bass"));
    // Separator under the header row, from x = 10 to W - 10 at y = 116.
    QCOMPARE(image.pixelColor(10, 116), QColor(Qt::black));
    QCOMPARE(image.pixelColor(590, 116), QColor(Qt::black));
    QVERIFY(image.pixelColor(591, 116) != QColor(Qt::black));
  }

  void pageFollowsPlayingAndLyrics() {
    VirtualEngine ve;
    const std::string path = WriteKaraokeFile();
    QCOMPARE(ve.engine->LoadSongFile(path), 0);
    TSMF& song = ve.engine->Song;
    QVERIFY(song.HasLyrics());
    TLyricLines lines;
    TKaraokePanel panel(nullptr, lines);
    panel.resize(600, 238);
    const QPoint corner(3, 230);  // below the last lyric line, left of every text
    auto at = [&] { return panel.grab().toImage().pixelColor(corner); };
    QVERIFY(at() != QColor(Qt::black));
    Playing.store(true);
    QCOMPARE(at(), QColor(Qt::black));
    Playing.store(false);
    QVERIFY(at() != QColor(Qt::black));
    CurrentSong.store(nullptr);
    QVERIFY(at() != QColor(Qt::black));
  }
};

QTEST_MAIN(KaraokeTest)
#include "tst_karaoke.moc"
