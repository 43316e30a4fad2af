#include "display/LyricLayout.h"

#include <algorithm>
#include <cmath>

namespace zelbrin {

namespace {

// Room left around the text, so that it never touches a screen's edge.
constexpr double kWidthShare = 0.9;
constexpr double kHeightShare = 0.8;
// Line pitch in font pixel sizes: the descenders of one line clear the accents of the next.
constexpr double kLineSpacing = 1.3;
constexpr int kCountInDots = 3;
constexpr int kReferenceSize = 100;

double Fraction(const LyricSyllable& s, int64_t ms) {
  if (ms < static_cast<int64_t>(s.startMs)) return 0;
  if (ms >= static_cast<int64_t>(s.endMs) || s.endMs <= s.startMs) return 1;
  return static_cast<double>(ms - s.startMs) / (s.endMs - s.startMs);
}

double SungWidth(const LyricLine& line, int64_t ms, int pixelSize, const TextWidth& width) {
  QString before;
  for (const LyricSyllable& s : line.syllables) {
    const double f = Fraction(s, ms);
    if (f < 1) {
      if (f <= 0) return before.isEmpty() ? 0 : width(before, pixelSize);
      const double from = before.isEmpty() ? 0 : width(before, pixelSize);
      if (!IsEastAsian(s.text)) return from + f * (width(before + s.text, pixelSize) - from);
      // Each character takes an equal share of the syllable's time and fills over it.
      const qsizetype count = s.text.size();
      const qsizetype done = std::min<qsizetype>(static_cast<qsizetype>(f * count), count - 1);
      const double inChar = f * count - done;
      const double left = width(before + s.text.left(done), pixelSize);
      return left + inChar * (width(before + s.text.left(done + 1), pixelSize) - left);
    }
    before += s.text;
  }
  return before.isEmpty() ? 0 : width(before, pixelSize);
}

// Slot tops of a block of `rows` lines centred on the screen.
int SlotTop(QSize screen, int rows, int lineHeight, int slot) {
  return (screen.height() - rows * lineHeight) / 2 + slot * lineHeight;
}

LaidOutLine Centred(const QString& text, QSize screen, int top, int pixelSize, const TextWidth& width) {
  LaidOutLine out;
  out.text = text;
  out.width = static_cast<int>(std::ceil(width(text, pixelSize)));
  out.x = (screen.width() - out.width) / 2;
  out.top = top;
  return out;
}

}  // namespace

QString LyricLine::Text() const {
  QString text;
  for (const LyricSyllable& s : syllables) text += s.text;
  return text;
}

bool IsEastAsian(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
        (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

int FittingPixelSize(const QStringList& texts, QSize screen, int rows, const TextWidth& width) {
  const double room = kWidthShare * screen.width();
  double widest = 0;
  QString widestText;
  for (const QString& text : texts) {
    const double w = width(text, kReferenceSize);
    if (w > widest) {
      widest = w;
      widestText = text;
    }
  }
  int size = static_cast<int>(kHeightShare * screen.height() / (std::max(rows, 1) * kLineSpacing));
  if (widest > 0) size = std::min(size, static_cast<int>(kReferenceSize * room / widest));
  // Text does not scale exactly with its size (hinting): the widest line decides at the end, to
  // within the half pixel that rounding gives.
  while (size > 1 && !widestText.isEmpty() && width(widestText, size) > room + 0.5) --size;
  return std::max(size, 1);
}

LyricFrame LayOutLyrics(const LyricScript& script, int64_t ms, QSize screen, const TextWidth& width,
                        const LyricLayoutOptions& options) {
  LyricFrame frame;
  const std::vector<LyricLine>& lines = script.lines;
  const int n = static_cast<int>(lines.size());
  const int rows = std::clamp(options.linesShown, 2, 3);
  const auto start = [&](int k) { return static_cast<int64_t>(lines[static_cast<size_t>(k)].StartMs()); };
  const auto end = [&](int k) { return static_cast<int64_t>(lines[static_cast<size_t>(k)].EndMs()); };

  // The line sung last; -1 before the first.
  int current = -1;
  while (current + 1 < n && start(current + 1) <= ms) ++current;
  const int next = current + 1;
  const int64_t gap = next >= n ? INT64_MAX : current < 0 ? start(0) : start(next) - end(current);
  // A line that has been sung stays until the next one begins, unless a long gap follows: then
  // it stays as long as a preview does and leaves the screen to the count-in or the title.
  const bool inGap = gap >= static_cast<int64_t>(options.countInGapMs);
  const bool showCurrent = current >= 0 && (!inGap || ms < end(current) + options.previewMs);

  // The beat before the next line, for its count-in.
  const double beat =
      next < n && script.beatMs ? std::max(1.0, script.beatMs(static_cast<uint32_t>(start(next)))) : 0;
  // The title card gives way to the next line's preview or count-in, whichever comes first.
  const int64_t cardEnd =
      next < n ? start(next) - std::max<int64_t>(options.previewMs, std::llround(kCountInDots * beat)) : 0;
  // Before the first line the title shows however soon the singing starts.
  const bool titleTime =
      n == 0 ||
      ((current < 0 || (inGap && gap >= static_cast<int64_t>(options.titleGapMs) && !showCurrent)) &&
       next < n && ms < cardEnd);
  if (titleTime) {
    frame.titleCard = true;
    frame.pixelSize =
        FittingPixelSize(script.titleCard, screen, static_cast<int>(script.titleCard.size()), width);
    frame.lineHeight = static_cast<int>(std::lround(frame.pixelSize * kLineSpacing));
    const int count = static_cast<int>(script.titleCard.size());
    for (int k = 0; k < count; ++k) {
      frame.lines.push_back(Centred(script.titleCard[k], screen, SlotTop(screen, count, frame.lineHeight, k),
                                    frame.pixelSize, width));
    }
    return frame;
  }

  if (options.pixelSize > 0) {
    frame.pixelSize = options.pixelSize;
  } else {
    QStringList texts;
    for (const LyricLine& line : lines) texts.push_back(line.Text());
    frame.pixelSize = FittingPixelSize(texts, screen, rows, width);
  }
  frame.lineHeight = static_cast<int>(std::lround(frame.pixelSize * kLineSpacing));

  if (inGap && next < n && beat > 0) {
    const double left = static_cast<double>(start(next) - ms);
    if (left > 0 && left <= kCountInDots * beat) frame.countInDots = static_cast<int>(std::ceil(left / beat));
  }

  int k = showCurrent ? current : next;
  for (int slot = 0; slot < rows && k < n; ++slot, ++k) {
    const bool begun = start(k) <= ms;
    if (!begun && start(k) - ms > static_cast<int64_t>(options.previewMs)) break;
    const LyricLine& line = lines[static_cast<size_t>(k)];
    LaidOutLine out =
        Centred(line.Text(), screen, SlotTop(screen, rows, frame.lineHeight, slot), frame.pixelSize, width);
    out.preview = !begun;
    out.sungWidth = begun ? SungWidth(line, ms, frame.pixelSize, width) : 0;
    frame.lines.push_back(std::move(out));
  }
  return frame;
}

}  // namespace zelbrin
