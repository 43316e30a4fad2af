// The five lyric lines stepped along the chain, and the two pages of the karaoke panel.
#include <QTest>

#include "DisplaySongs.h"
#include "ViewWindow.h"
#include "display/KaraokePanel.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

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

  // The end of a real karaoke file: the last syllable is in its line and turns green.
  void lastSyllableIsSungInItsLine() {
    VirtualEngine ve;
    QCOMPARE(ve.engine->LoadSongFile(WriteKaraokeFile()), 0);
    TSMF& song = ve.engine->Song;
    TLyricLines lines;
    QCOMPARE(lines.StepLyrics(song, 1'000'000, nullptr), true);
    QCOMPARE(lines.Line(3), std::string("to you."));
    QCOMPARE(lines.Line(4), std::string("to you."));
    // A line mark leaves no blank in front of its line.
    QCOMPARE(lines.Line(2), std::string("happy birthday "));
  }

  // Seeking moves the lyric cursor: the lines show the new place at once, as if played there.
  void seekRefillsTheLinesBackwardsAndForwards() {
    VirtualEngine ve;
    QCOMPARE(ve.engine->LoadSongFile(WriteKaraokeFile()), 0);
    TSMF& song = ve.engine->Song;
    TLyricLines seeking;
    seeking.StepLyrics(song, 1'000'000, nullptr);
    for (const int64_t ms : {0, 2600, 4300, 1500, 6000, 3100}) {
      seeking.SeekLyrics(song, ms, nullptr);
      const std::string cursorAfterSeek = song.MyTextList.LyricChain->Text;
      const R_TEXT_NODE* seekCursor = song.MyTextList.LyricChain;
      TLyricLines played;
      TSMF::Rewind();
      played.StepLyrics(song, ms, nullptr);
      QCOMPARE(seeking.Lines, played.Lines);
      QCOMPARE(seekCursor, song.MyTextList.LyricChain);
      QVERIFY(!cursorAfterSeek.empty());
    }
    seeking.SeekLyrics(song, 4300, nullptr);
    QVERIFY(!seeking.Line(4).empty());
    QVERIFY(!seeking.Line(3).empty());
  }

  // A Shift-JIS character split over two syllables: line 3 shows the whole characters sung so
  // far, lines 4 and 5 the whole line.
  void charactersSplitOverTwoSyllables() {
    Stepper s({{0, "\r"},
               {100, "\x82\xB3\x82"},
               {200, "\xAD\x82\xE7"},
               {300, "\r"},
               {400, "\x8B\xF3"},
               {500, "\r"}});
    s.song.MyTextList.Encoding = TextCodec::ShiftJIS;
    s.Step(150);
    QCOMPARE(s.lines.Line(4), std::string("さくら"));
    QCOMPARE(s.lines.Line(5), std::string("空"));
    QCOMPARE(s.lines.Line(3), std::string("さ"));
    s.Step(250);
    QCOMPARE(s.lines.Line(3), std::string("さくら"));
  }

  // A line wider than the panel is drawn smaller: nothing reaches the right edge.
  void wideLinesAreDrawnSmaller() {
    TrackBuilder words;
    words.Lyric(0, "\r")
        .Lyric(0, "K\xF6pfchen in das Wasser, ")
        .Lyric(480, "Schw\xE4nzchen in die H\xF6h.")
        .EndOfTrack(480);
    const Bytes image = SmfBuilder(1, 480).AddTrack(words).Build();
    // No engine: its tick would end this song of no notes at once.
    TSMF song;
    QCOMPARE(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "entchen.mid"), 0);
    CurrentSong.store(&song);
    TLyricLines lines;
    lines.SeekLyrics(song, 100, nullptr);
    QCOMPARE(lines.Line(4), std::string("Köpfchen in das Wasser, Schwänzchen in die Höh."));
    TKaraokePanel panel(nullptr, lines);
    panel.resize(500, 238);
    Playing.store(true);
    const QImage shown = panel.grab().toImage();
    int rightmost = -1;
    for (int y = 122; y < 174; ++y) {
      for (int x = 0; x < shown.width() - 3; ++x) {  // the bevel is light
        if (shown.pixelColor(x, y).red() > 128) rightmost = std::max(rightmost, x);
      }
    }
    QVERIFY(rightmost > 250);                 // line 4, white, is there
    QVERIFY(rightmost < shown.width() - 10);  // and ends inside the panel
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

  void informationPageShowsWindowsNamesAsTheirLetters() {
    // A Windows-1252 name must look exactly like the same name stored as UTF-8.
    auto page = [](const std::string& name) {
      TSMF song;
      FillSong(song, {{name, {}, "Piano"}}, 1000);
      song.Copyright = name;
      TLyricLines lines;
      TKaraokePanel panel(nullptr, lines);
      panel.resize(600, 238);
      return panel.grab().toImage();
    };
    QCOMPARE(page("Caf\xe9 M\xfcller"), page("Caf\xc3\xa9 M\xc3\xbcller"));
    QVERIFY(page("Caf\xe9 M\xfcller") != page("Cafe Muller"));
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
