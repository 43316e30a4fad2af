// Track strips (one line per pixel column, coloured by Elapsed) and the time ruler.
#include <QImage>
#include <QTest>

#include "DisplaySongs.h"
#include "display/BarPanel.h"
#include "display/TrackClipPanel.h"
#include "song/PlaybackState.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {
// Packs a channel 1 note-on the way the events store it: status in the lowest byte, then the note,
// then velocity 100, so NoteOn(60) is 0x643C90.
constexpr uint32_t NoteOn(int note) {
  return 0x90u | (static_cast<uint32_t>(note) << 8) | (100u << 16);
}

QColor Pixel(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}
}  // namespace

class ClipTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this after each test function, also after a failed one, so no test starts with an
  // Elapsed or a song pointer left by the one before.
  void cleanup() {
    CurrentSong.store(nullptr);
    Elapsed.store(0);
  }

  void oneLinePerColumn() {
    TSMF song;
    FillSong(song,
             {{"t",
               {{0, NoteOn(60)},          // column 0: never drawn
                {30000, NoteOn(60)},      // event 2 -> x 300
                {30040, NoteOn(61)},      // same column: skipped
                {30100, 0x4000B0},        // controller: skipped, but counted
                {30100, 0x3C82},          // note-off channel 3 -> x 301, event 5
                {40000, 0x7FA0},          // aftertouch: never drawn
                {60000, NoteOn(127)}}}},  // last column 600, event 7
             60000);
    TTrackClipPanel panel;
    // 601 pixels give 600 steps over 60000 ms, 100 ms each: 30000 and 30040 both land on x 300,
    // 30100 on 301 and the song's end on the last column, 600.
    panel.resize(601, 40);
    panel.Track = &song.Tracks[1];
    const std::vector<ClipColumn>& columns = panel.Columns();
    QCOMPARE(columns.size(), size_t{3});
    QCOMPARE(columns[0].x, 300);
    QCOMPARE(columns[0].time, 30000u);
    // odd is the parity of the event's place in the track, counted from 1 with skipped events
    // included: 2 here, 5 for the next column.
    QCOMPARE(columns[0].odd, false);
    QCOMPARE(columns[1].x, 301);
    QCOMPARE(columns[1].odd, true);
    QCOMPARE(columns[2].x, 600);
    QCOMPARE(columns[2].yTop, 2);  // R(40 - 127 x 38 / 128)

    panel.resize(301, 40);  // a new width gives new columns
    QCOMPARE(panel.Columns()[0].x, 150);
  }

  void playedLinesTurnGrey() {
    TSMF song;
    // Events 1, 2 and 3 stand at x 300, 400 and 500 and so take the odd, even and odd colour; the
    // third, with note and velocity 0, still gets a line.
    FillSong(song, {{"t", {{30000, NoteOn(64)}, {40000, NoteOn(0)}, {50000, 0x90}}}}, 60000);
    TTrackClipPanel panel;
    panel.resize(601, 40);
    panel.Track = &song.Tracks[1];
    const QColor odd(187, 204, 187), even(255, 255, 255), oddPlayed(153, 153, 153), evenPlayed(119, 119, 119);

    Elapsed.store(30000);  // a note at Elapsed is still to come
    QImage image = panel.grab().toImage();
    QCOMPARE(Pixel(image, 300, 39), odd);
    QCOMPARE(Pixel(image, 300, 21), odd);  // note 64 reaches R(40 - 64 x 38 / 128) = 21
    QCOMPARE(Pixel(image, 300, 20), QColor(53, 53, 53));
    QCOMPARE(Pixel(image, 400, 39), even);
    QCOMPARE(Pixel(image, 400, 38), QColor(53, 53, 53));  // note 0: one pixel at the bottom
    QCOMPARE(Pixel(image, 299, 30), QColor(53, 53, 53));

    Elapsed.store(30001);
    image = panel.grab().toImage();
    QCOMPARE(Pixel(image, 300, 30), oddPlayed);
    QCOMPARE(Pixel(image, 400, 39), even);

    Elapsed.store(60000);
    panel.BackColor = QColor(96, 96, 96);
    image = panel.grab().toImage();
    QCOMPARE(Pixel(image, 400, 39), evenPlayed);
    QCOMPARE(Pixel(image, 500, 39), oddPlayed);
    QCOMPARE(Pixel(image, 450, 20), QColor(96, 96, 96));
  }

  void nothingToDraw() {
    TSMF song;
    // Track 1 holds only a program change and a controller, neither of which draws a line; track 2
    // has no event.
    FillSong(song, {{"t", {{1000, 0xC0}, {2000, 0x4000B0}}}, {"empty", {}}}, 5000);
    for (int track : {1, 2}) {
      TTrackClipPanel panel;
      panel.resize(100, 40);
      panel.Track = &song.Tracks[track];
      QVERIFY(panel.Columns().empty());
    }
    TTrackClipPanel panel;
    panel.resize(100, 40);
    panel.Track = &song.Tracks[1];
    CurrentSong.store(nullptr);
    QVERIFY(panel.Columns().empty());
  }

  void lengthZeroSong() {
    // Every event lies at 0 or beyond the song: nothing is drawn, nothing overflows.
    TSMF song;
    // 4000000000 fits uint32_t but not a signed 32-bit int.
    FillSong(song, {{"t", {{0, NoteOn(60)}, {4000000000u, NoteOn(60)}}}}, 0);
    TTrackClipPanel panel;
    panel.resize(100, 40);
    panel.Track = &song.Tracks[1];
    QVERIFY(panel.Columns().empty());
  }

  void rulerStep_data() {
    QTest::addColumn<uint32_t>("totalTime");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("step");
    // The steps fit length x width / 1000, rounded, then halved while above 20000 or doubled while
    // below 2000: 180000 x 600 / 1000 = 108000, then 54000, 27000, 13500.
    QTest::newRow("halved three times") << 180000u << 600 << qint64{13500};
    QTest::newRow("2000 as it is") << 10000u << 200 << qint64{2000};
    QTest::newRow("20000 as it is") << 100000u << 200 << qint64{20000};
    QTest::newRow("doubled") << 1500u << 1000 << qint64{3000};
    QTest::newRow("rounded up to 1") << 1u << 500 << qint64{2048};
    // 499 / 1000 rounds to 0, and doubling 0 would never reach 2000, so a step of 0 is the result.
    QTest::newRow("rounds to 0") << 1u << 499 << qint64{0};
    QTest::newRow("length 0") << 0u << 1200 << qint64{0};
    // 4294967295 x 4000 needs 64 bits; 17179869180 halved 20 times in whole numbers leaves 16383.
    QTest::newRow("longest song") << 0xFFFFFFFFu << 4000 << qint64{16383};
  }
  void rulerStep() {
    QFETCH(uint32_t, totalTime);
    QFETCH(int, width);
    QFETCH(qint64, step);
    QCOMPARE(TBarPanel::TickStep(totalTime, width), step);
  }

  void rulerTicks() {
    using Times = std::vector<uint32_t>;
    const Times ticks = TBarPanel::TickTimes(180000, 600);
    QCOMPARE(Times(ticks.begin(), ticks.begin() + 3), (Times{1, 13501, 27001}));
    // The 14th tick is at 175501; one more step would give 189001, past the song's end.
    QCOMPARE(ticks.back(), 1u + 13u * 13500u);
    // Too short to space ticks: the first tick only; length 0: none.
    QCOMPARE(TBarPanel::TickTimes(1, 300), (Times{1}));
    QCOMPARE(TBarPanel::TickTimes(0, 300), Times{});
  }

  void rulerPaint() {
    TSMF song;
    FillSong(song, {{"t", {}}}, 180000);
    TBarPanel ruler;
    ruler.resize(600, 26);
    QImage image = ruler.grab().toImage();
    const int x = 45;  // R(13501 x 599 / 180000)
    QCOMPARE(Pixel(image, x, 25), QColor(Qt::black));
    QCOMPARE(Pixel(image, x, 14), QColor(Qt::black));
    QCOMPARE(Pixel(image, x, 13), QColor(146, 192, 236));
    QCOMPARE(Pixel(image, x, 5), QColor(153, 153, 153));  // the top strip
    QCOMPARE(Pixel(image, x + 1, 20), QColor(146, 192, 236));

    // The same ruler is painted again after the song changes, so the ticks must follow the current
    // length and not the first one.
    FillSong(song, {{"t", {}}}, 0);
    image = ruler.grab().toImage();
    for (int px = 1; px < 599; ++px) QVERIFY(Pixel(image, px, 20) != QColor(Qt::black));
  }
};

QTEST_MAIN(ClipTest)
#include "tst_clips.moc"
