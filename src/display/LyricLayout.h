#pragma once
// What a lyrics screen shows at one moment: a pure function of the song's lyric lines, the time
// and the screen size, with the text measured through a callback so that it is testable without
// a window or a font.
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace zelbrin {

/// One sung syllable: its text and the time it is sung from and filled until.
struct LyricSyllable {
  QString text;
  uint32_t startMs = 0;
  uint32_t endMs = 0;  // the next syllable's time, at most kMaxSyllableFillMs later
};

struct LyricLine {
  std::vector<LyricSyllable> syllables;  // at least one
  QString Text() const;
  uint32_t StartMs() const { return syllables.front().startMs; }
  uint32_t EndMs() const { return syllables.back().endMs; }
};

/// A song's lyrics as the screen shows them, built once per song.
struct LyricScript {
  std::vector<LyricLine> lines;  // in time order
  QStringList titleCard;         // never empty for a loaded song
  /// Milliseconds of one beat at a song time (the tempo map's quarter note).
  std::function<double(uint32_t ms)> beatMs;
};

constexpr uint32_t kMaxSyllableFillMs = 1000;

struct LyricLayoutOptions {
  int linesShown = 3;         // 2 or 3
  uint32_t previewMs = 2000;  // the next line shows this long before its first syllable
  uint32_t countInGapMs = 4000;
  uint32_t titleGapMs = 15000;  // a gap this long shows the title card between the lines
  int pixelSize = 0;            // the lines' size when the caller keeps it; 0: fitted anew
};

/// Width of text at a font's pixel size; the screen's font decides it.
using TextWidth = std::function<double(const QString& text, int pixelSize)>;

struct LaidOutLine {
  QString text;
  int x = 0;    // left edge: the line is centred
  int top = 0;  // top of its slot
  int width = 0;
  double sungWidth = 0;  // pixels from the left that are sung
  bool preview = false;  // not begun yet
};

struct LyricFrame {
  int pixelSize = 0;  // one size for every line of the song
  int lineHeight = 0;
  std::vector<LaidOutLine> lines;
  int countInDots = 0;     // 0..3
  bool titleCard = false;  // the script's title card is shown, laid out in lines
};

/// The font pixel size at which the widest of texts fills at most 90 % of the screen's width and
/// `rows` lines fit into 80 % of its height.
int FittingPixelSize(const QStringList& texts, QSize screen, int rows, const TextWidth& width);

/// The frame at song time ms.
LyricFrame LayOutLyrics(const LyricScript& script, int64_t ms, QSize screen, const TextWidth& width,
                        const LyricLayoutOptions& options = {});

/// True for text of the East Asian scripts, which are filled character by character.
bool IsEastAsian(const QString& text);

}  // namespace zelbrin
