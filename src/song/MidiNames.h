#pragma once
// English names of General MIDI programs, drum kits, drum notes and SysEx manufacturers.
#include <cstdint>
#include <string>

namespace zelbrin {

std::string GMProgramName(uint8_t program);
/// Kit of program div 8; empty text for indexes without a kit.
std::string DrumKitName(uint8_t program);
/// Name of a percussion note 27..87; empty outside that range.
std::string DrumNoteName(uint8_t note);
/// Decided by the manufacturer byte (bits 8..15) of the first four message bytes, little-endian.
std::string SysExManufacturerName(uint32_t firstFourBytes);

}  // namespace zelbrin
