// PLACEHOLDER: replaced by the name tables.
#include "song/MidiNames.h"
namespace zelbrin {
std::string GMProgramName(uint8_t) { return {}; }
std::string DrumKitName(uint8_t) { return {}; }
std::string DrumNoteName(uint8_t) { return {}; }
std::string SysExManufacturerName(uint32_t) { return {}; }
}  // namespace zelbrin
