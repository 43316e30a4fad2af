#include "display/ClipColumns.h"

#include <cmath>

namespace zelbrin {

double ClipXScale(int width, uint32_t totalTime) {
  return totalTime == 0 ? static_cast<double>(width - 1) : static_cast<double>(width - 1) / totalTime;
}

int64_t RoundPixel(double v) {
  return static_cast<int64_t>(std::llround(v));
}

std::vector<ClipColumn> BuildClipColumns(const R_ONE_TRACK& track, uint32_t totalTime, int width,
                                         int height) {
  std::vector<ClipColumn> columns;
  if (track.FirstEvent == nullptr || track.NumMIDImessages < 1 || width <= 0) return columns;
  const double xScale = ClipXScale(width, totalTime);
  const double yScale = (height - 2) / 128.0;
  int64_t lastX = 0;  // the column of LastTime, which starts at 0
  const R_MIDI_EVENT* event = track.FirstEvent;
  for (uint32_t i = 1; i <= track.NumMIDImessages; ++i, ++event) {
    const uint32_t message = event->Message;
    const uint32_t status = message & 0xFF;
    if (status < 0x80 || status > 0x9F) continue;
    const double at = event->AbsTime * xScale;
    // Most notes of a long song fall into a column already taken: spare them the rounding call
    // (a value below lastX + 0.5 rounds to lastX or less).
    if (at < static_cast<double>(lastX) + 0.5) continue;
    const int64_t x = RoundPixel(at);
    lastX = x;
    if (x >= width) continue;  // outside the strip: nothing to draw, but it still blocks the column rule
    const uint32_t note = (message >> 8) & 0xFF;
    columns.push_back(ClipColumn{static_cast<int>(x), static_cast<int>(RoundPixel(height - note * yScale)),
                                 event->AbsTime, (i & 1) != 0});
  }
  return columns;
}

}  // namespace zelbrin
