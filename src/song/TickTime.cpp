// PLACEHOLDER: replaced by the tick-to-time conversion.
#include "song/TickTime.h"
namespace zelbrin {
uint32_t calculate_AbsTime(uint32_t, uint32_t, uint32_t, uint16_t, uint32_t segmentTime) { return segmentTime; }
uint16_t TempoToBPM(uint32_t) { return 0; }
std::string FormatBarBeatTick(uint32_t, uint16_t) { return {}; }
std::string FormatDuration(int64_t) { return {}; }
std::string FormatMinSec(int64_t) { return {}; }
}  // namespace zelbrin
