// The lyrics screen's layout at given times and sizes, measured with a made-up font: every
// character 0.6 of the pixel size wide, but "W" 1.0, and the East Asian ones below as listed.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "DisplaySongs.h"
#include "display/LyricLayout.h"
#include "display/LyricScript.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {

double CharWidth(QChar c) {
  if (c == QChar(u'W')) return 1.0;
  if (c == QChar(u'\u3055')) return 2.0;  // さ
  if (IsEastAsian(QString(c))) return 1.0;
  return 0.6;
}

const TextWidth kWidth = [](const QString& text, int pixelSize) {
  double w = 0;
  for (const QChar c : text) w += CharWidth(c) * pixelSize;
  return w;
};

// A line of (ms, text) syllables, each filled until the next one, at most a second.
LyricLine Line(std::vector<std::pair<uint32_t, QString>> syllables, uint32_t lastEnd = 0) {
  LyricLine line;
  for (size_t i = 0; i < syllables.size(); ++i) {
    const uint32_t start = syllables[i].first;
    const uint32_t next =
        i + 1 < syllables.size() ? syllables[i + 1].first : (lastEnd ? lastEnd : start + 1000);
    line.syllables.push_back({syllables[i].second, start, std::min(next, start + kMaxSyllableFillMs)});
  }
  return line;
}

LyricScript Script(std::vector<LyricLine> lines, double beatMs = 500) {
  LyricScript script;
  script.lines = std::move(lines);
  script.titleCard = {"Alle meine Entchen", "Volkslied"};
  script.beatMs = [beatMs](uint32_t) { return beatMs; };
  return script;
}

QStringList Texts(const LyricFrame& frame) {
  QStringList out;
  for (const LaidOutLine& line : frame.lines) out.push_back((line.preview ? "~" : "") + line.text);
  return out;
}

}  // namespace

class LyricLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { CurrentSong.store(nullptr); }

  // The widest line of the song decides one size for all; the screen's height caps it for short
  // lines; every line is centred in its row.
  void OneSizeForAllLinesAndCentred() {
    struct Case {
      QSize screen;
      int rows;
      QString longest;
      int size;
    };
    const Case cases[] = {
        {{1920, 1080}, 3, "Alle meine Entchen s", 144},  // 20 chars: 0.9 * 1920 / (20 * 0.6)
        {{1920, 1080}, 3, "Ja", 221},                    // 0.8 * 1080 / (3 * 1.3)
        {{1920, 1080}, 2, "Ja", 332},
        {{1280, 720}, 3, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 38},  // 0.9 * 1280 / 30
        {{640, 480}, 2, QString(200, 'x'), 4},
    };
    for (const Case& c : cases) {
      const LyricScript script =
          Script({Line({{1000, "Ja"}}), Line({{3000, c.longest}}), Line({{5000, "nein"}})});
      LyricLayoutOptions options;
      options.linesShown = c.rows;
      for (int64_t ms : {1000, 3500, 5500}) {
        const LyricFrame frame = LayOutLyrics(script, ms, c.screen, kWidth, options);
        QCOMPARE(frame.pixelSize, c.size);
        QVERIFY(!frame.lines.empty());
        for (const LaidOutLine& line : frame.lines) {
          QVERIFY(line.width <= c.screen.width() * 0.9 + 1);
          QVERIFY(std::abs(2 * line.x + line.width - c.screen.width()) <= 1);
        }
        const int rows = static_cast<int>(frame.lines.size());
        for (int k = 1; k < rows; ++k)
          QCOMPARE(frame.lines[k].top - frame.lines[k - 1].top, frame.lineHeight);
        // The rows are centred as a block of all rows, wherever few are filled.
        QCOMPARE(frame.lines[0].top, (c.screen.height() - c.rows * frame.lineHeight) / 2);
      }
    }
  }

  // The next line shows two seconds (or what is set) before its first syllable, up to the rows
  // there are; a line sung stays until the next begins.
  void NextLinesAppearTheirPreviewTimeEarly() {
    const LyricScript script = Script({Line({{1000, "eins "}, {1500, "zwei"}}), Line({{3600, "drei"}}),
                                       Line({{5000, "vier"}}), Line({{5500, "fünf"}})});
    struct Case {
      int64_t ms;
      int rows;
      uint32_t preview;
      QStringList texts;
    };
    const Case cases[] = {
        {1000, 3, 2000, {"eins zwei"}},
        {1599, 3, 2000, {"eins zwei"}},  // 2001 before "drei"
        {1600, 3, 2000, {"eins zwei", "~drei"}},
        {1500, 3, 2000, {"eins zwei"}},
        {3000, 3, 2000, {"eins zwei", "~drei", "~vier"}},
        {3000, 2, 2000, {"eins zwei", "~drei"}},
        {3000, 3, 1000, {"eins zwei", "~drei"}},
        {3600, 3, 2000, {"drei", "~vier", "~fünf"}},
        {5200, 3, 2000, {"vier", "~fünf"}},
        {5600, 3, 2000, {"fünf"}},
    };
    for (const Case& c : cases) {
      LyricLayoutOptions options;
      options.linesShown = c.rows;
      options.previewMs = c.preview;
      const QStringList texts = Texts(LayOutLyrics(script, c.ms, {1920, 1080}, kWidth, options));
      if (texts != c.texts) qWarning() << c.ms << c.rows << c.preview << texts;
      QCOMPARE(texts, c.texts);
    }
  }

  // Three dots before a line that follows 4 s or more without lyrics, one leaving per beat; the
  // title card at the start and in a gap of 15 s or more, none in a shorter one.
  void CountInAndTitleCard() {
    // Beats of 500 ms. "zwei" follows "eins" at once; "drei" comes 5 s after "zwei" ends, "vier"
    // 20 s after "drei" ends.
    const LyricScript script = Script({Line({{8000, "eins"}}, 9000), Line({{9000, "zwei"}}),
                                       Line({{15000, "drei"}}), Line({{36000, "vier"}})});
    struct Case {
      int64_t ms;
      bool title;
      int dots;
      QStringList texts;
    };
    const QStringList card{"Alle meine Entchen", "Volkslied"};
    const Case cases[] = {
        {0, true, 0, card},
        {5999, true, 0, card},
        {6000, false, 0, {"~eins"}},
        {6499, false, 0, {"~eins"}},
        {6501, false, 3, {"~eins"}},
        {7000, false, 2, {"~eins", "~zwei"}},
        {7600, false, 1, {"~eins", "~zwei"}},
        {8000, false, 0, {"eins", "~zwei"}},  // no gap before "zwei": no count-in
        {9500, false, 0, {"zwei"}},
        {11999, false, 0, {"zwei"}},  // a sung line stays for the preview time after its end
        {12500, false, 0, {}},        // 5 s is no gap for the title card
        {13000, false, 0, {"~drei"}},
        {13600, false, 3, {"~drei"}},
        {14600, false, 1, {"~drei"}},
        {15000, false, 0, {"drei"}},
        {17999, false, 0, {"drei"}},
        {18000, true, 0, card},
        {33999, true, 0, card},
        {34000, false, 0, {"~vier"}},
        {34600, false, 3, {"~vier"}},
        {35999, false, 1, {"~vier"}},
    };
    for (const Case& c : cases) {
      const LyricFrame frame = LayOutLyrics(script, c.ms, {1920, 1080}, kWidth);
      if (frame.titleCard != c.title || frame.countInDots != c.dots || Texts(frame) != c.texts)
        qWarning() << c.ms << frame.titleCard << frame.countInDots << Texts(frame);
      QCOMPARE(frame.titleCard, c.title);
      QCOMPARE(frame.countInDots, c.dots);
      QCOMPARE(Texts(frame), c.texts);
    }
    // A song that sings soon after its start still opens with its title, until the first line's
    // preview: a screen opened on the stopped song is not blank.
    const LyricScript soon = Script({Line({{2400, "Al"}})});
    QVERIFY(LayOutLyrics(soon, 0, {1920, 1080}, kWidth).titleCard);
    QVERIFY(LayOutLyrics(soon, 399, {1920, 1080}, kWidth).titleCard);
    QCOMPARE(Texts(LayOutLyrics(soon, 400, {1920, 1080}, kWidth)), QStringList{"~Al"});
    // The beat follows the song's tempo: at 1000 ms a beat the dots start 3 s before.
    const LyricScript slow = Script({Line({{8000, "eins"}})}, 1000);
    QVERIFY(LayOutLyrics(slow, 4999, {1920, 1080}, kWidth).titleCard);
    QCOMPARE(LayOutLyrics(slow, 5001, {1920, 1080}, kWidth).countInDots, 3);
    QCOMPARE(LayOutLyrics(slow, 7500, {1920, 1080}, kWidth).countInDots, 1);
  }

  // The sung part fills each syllable over its own time, at most a second; East Asian text
  // character by character, each its own share of the time.
  void SungPartFillsEachSyllableOverItsTime() {
    const int size = 100;
    const double c = 0.6 * size;  // one Latin character
    const LyricScript script = Script({Line({{10000, "Al"}, {10400, "le "}, {10800, "mei"}, {12500, "ne"}}),
                                       Line({{20000, "\u3055\u304f\u3089"}, {20900, "W"}})});
    struct Case {
      int64_t ms;
      double sung;
    };
    const Case cases[] = {
        {10000, 0},          {10200, 1 * c},    // half of "Al"
        {10400, 2 * c},      {10600, 3.5 * c},  // half of "le "
        {11300, 6.5 * c},                       // half of "mei", which fills for a second, not until 12500
        {12000, 8 * c},                         // "mei" done; the pause until "ne" keeps it so
        {12500, 8 * c},      {13000, 9 * c},
        {20000, 0},          {20150, 1.0 * size},  // half of さ (2.0 wide) in the first third of the time
        {20450, 2.5 * size},  // half of く: by characters, not half of the syllable (2.0)
        {20900, 4.0 * size}, {21400, 4.5 * size},
    };
    LyricLayoutOptions options;
    options.pixelSize = size;
    for (const Case& k : cases) {
      const LyricFrame frame = LayOutLyrics(script, k.ms, {1920, 1080}, kWidth, options);
      QVERIFY(!frame.lines.empty());
      if (std::abs(frame.lines[0].sungWidth - k.sung) > 0.01) qWarning() << k.ms << frame.lines[0].sungWidth;
      QVERIFY(std::abs(frame.lines[0].sungWidth - k.sung) <= 0.01);
    }
  }

  // From the song: lines end at line breaks, a line starts with its first visible character, a
  // syllable fills until the next one or for a second; the title card falls back to the track
  // name and then to the file name.
  void ScriptFromTheSong() {
    TSMF song;
    FillSong(song, {{"Entchen", {}}}, 30000);
    song.FileName = "/lieder/entchen.kar";
    SetLyrics(song, {{0, "\r"},
                     {1000, " Al"},
                     {1400, "le "},
                     {1800, "mei"},
                     {4000, "ne\r"},
                     {6000, "Ent"},
                     {6300, "chen"}});
    const LyricScript script = BuildLyricScript(song);
    QCOMPARE(script.titleCard, QStringList{"Entchen"});
    QCOMPARE(script.lines.size(), size_t{2});
    QCOMPARE(script.lines[0].Text(), QString("Alle meine"));
    QCOMPARE(script.lines[1].Text(), QString("Entchen"));
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {1000, 1400}, {1400, 1800}, {1800, 2800}, {4000, 5000}};
    std::vector<std::pair<uint32_t, uint32_t>> times;
    for (const LyricSyllable& s : script.lines[0].syllables) times.emplace_back(s.startMs, s.endMs);
    QCOMPARE(times, expected);
    QCOMPARE(script.lines[1].syllables[0].endMs, 6300u);
    QCOMPARE(script.lines[1].syllables[1].endMs, 7300u);

    // A character whose bytes are split over two syllables is sung with the second.
    SetLyrics(song, {{0, "\r"},
                     {1000, "M\xc3"},
                     {1400,
                      "\xa4"
                      "d"},
                     {1800, "chen\r"}});
    const LyricScript split = BuildLyricScript(song);
    QCOMPARE(split.lines.size(), size_t{1});
    QCOMPARE(split.lines[0].syllables.size(), size_t{3});
    QCOMPARE(split.lines[0].syllables[0].text, QString("M"));
    QCOMPARE(split.lines[0].syllables[1].text, QString::fromUtf8("\xc3\xa4"
                                                                 "d"));
    QCOMPARE(split.lines[0].Text(), QString::fromUtf8("M\xc3\xa4"
                                                      "dchen"));

    // Karaoke tags come first, and the title line in front of the lyrics is left out.
    song.MyTextList.KaraokeTags.TTag = "@TEin Lied - @TZweiter Titel";
    song.MyTextList.KaraokeTags.ITags = {"@IVolkslied", "@I"};
    SetLyrics(song, {{0, "Ein Lied - Zweiter Titel"}, {0, "\r"}, {0, "\r"}, {900, "Ja\r"}});
    const LyricScript tagged = BuildLyricScript(song);
    QCOMPARE(tagged.titleCard, (QStringList{"Ein Lied", "Zweiter Titel", "Volkslied"}));
    QCOMPARE(tagged.lines.size(), size_t{1});
    QCOMPARE(tagged.lines[0].Text(), QString("Ja"));
    song.MyTextList.KaraokeTags = {};

    song.Tracks[1].TrackName = "MIDI File Format 0";
    QCOMPARE(BuildLyricScript(song).titleCard, QStringList{"entchen.kar"});
  }

  // A format-0 file's channels get names from the reader; its title card is its own track name
  // or its file name, never one of those.
  void TitleCardOfAFormatZeroFile() {
    QTemporaryDir dir;
    for (const bool named : {false, true}) {
      test::TrackBuilder t;
      if (named) t.TrackName(0, "Kalinka");
      t.Tempo(0, 500000).NoteOn(0, 9, 36, 100).NoteOn(0, 0, 60, 100).Lyric(480, "\r").Lyric(0, "Ja");
      t.NoteOff(480, 0, 60).NoteOff(0, 9, 36).EndOfTrack();
      const test::Bytes bytes = test::SmfBuilder(0, 480).AddTrack(t).Build();
      const QString path = dir.filePath("kalinka.kar");
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
      file.close();
      TSMF song;
      QCOMPARE(song.LoadSong(path.toStdString()), 0);
      QCOMPARE(BuildLyricScript(song).titleCard, QStringList{named ? "Kalinka" : "kalinka.kar"});
    }
  }

  // A karaoke file: the @T tags make the title card, and the title line the reader puts in
  // front of the lyrics is not sung.
  void ScriptFromTheKaraokeExample() {
    TSMF song;
    QCOMPARE(song.LoadSong(std::string(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar"), 0);
    const LyricScript script = BuildLyricScript(song);
    QCOMPARE(script.titleCard, (QStringList{"Alle meine Entchen", "Volkslied"}));
    QVERIFY(!script.lines.empty());
    QCOMPARE(script.lines[0].Text(), QString("Alle meine Entchen"));
    QCOMPARE(script.lines[0].StartMs(), 2400u);
    QCOMPARE(script.beatMs(2400), 600.0);
  }
};

QTEST_MAIN(LyricLayoutTest)
#include "tst_lyriclayout.moc"
