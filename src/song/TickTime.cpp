// Tick-to-millisecond conversion and the position/duration formatters.
#include "song/TickTime.h"

#include "song/TickTime_p.h"

namespace zelbrin {

// Exact integer arithmetic instead of extended floating point: ties (x.5) are exact in both, and
// for any time a song reaches the floating-point error is far below the distance of a non-tie from
// .5, so the results match, and the reader's time pass stays cheap.
uint32_t calculate_AbsTime(uint32_t ticks, uint32_t tempo, uint32_t segmentTicks, uint16_t division,
                           uint32_t segmentTime) {
  return SegmentClock::FromMs(segmentTicks, tempo, division, segmentTime).TimeAt(ticks);
}

uint16_t TempoToBPM(uint32_t tempo) {
  if (tempo < 916) return 0;
  return static_cast<uint16_t>(60000000u / tempo);
}

std::string FormatBarBeatTick(uint32_t ticks, uint16_t division) {
  // A song without a division has no beats; its ticks all belong to the first beat.
  const uint32_t quarters = division == 0 ? 0 : ticks / division;
  const uint32_t rest = division == 0 ? ticks : ticks % division;
  const uint32_t bar = quarters / 4 + 1;
  const uint32_t beat = quarters % 4 + 1;
  std::string text;
  if (bar < 10)
    text = "    ";
  else if (bar < 100)
    text = "  ";
  text += std::to_string(bar) + ": " + "  " + std::to_string(beat) + ": ";
  if (rest < 10)
    text += "     ";
  else if (rest < 100)
    text += "   ";
  return text + std::to_string(rest);
}

// Negative inputs (a clock read just before a start time moved) show as 0.
std::string FormatDuration(int64_t ms) {
  const uint64_t value = ms < 0 ? 0 : static_cast<uint64_t>(ms);
  std::string text = std::to_string(value % 1000) + "ms";
  const uint64_t seconds = value / 1000;
  text = std::to_string(seconds % 60) + "s  " + text;
  const uint64_t minutes = seconds / 60;
  if (minutes > 0) {
    text = std::to_string(minutes % 60) + "m  " + text;
    const uint64_t hours = minutes / 60;
    if (hours > 0) {
      text = std::to_string(hours % 24) + "h  " + text;
      text = std::to_string(hours / 24) + "d  " + text;
    }
  }
  return text;
}

std::string FormatMinSec(int64_t seconds) {
  const uint64_t value = seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
  const uint64_t rest = value % 60;
  return std::to_string(value / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace zelbrin
