#pragma once
// Sends a SysEx message that the program builds itself.
#include <cstdint>

#include "platform/MidiSystem.h"

namespace zelbrin {

/// Copies the bytes into a buffer of its own, sends them as one long message on an open output
/// handle and releases the buffer before it returns, so the caller may free its bytes at once.
/// Returns 0, or the code of the step that failed.
uint32_t SendSysExBuffer(MidiSystem& system, MidiHandle handle, const uint8_t* data, uint32_t length);

}  // namespace zelbrin
