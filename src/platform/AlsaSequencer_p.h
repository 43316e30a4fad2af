#pragma once
// The ALSA sequencer backend, seen only by the default system and the tests.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/MidiSystem.h"

struct snd_seq_event;

namespace zelbrin {

/// Opens the sequencer as client "Zelbrin" and lists the ports of the other clients; where there
/// is no sequencer, the backend has no ports.
std::unique_ptr<MidiSystem> CreateAlsaMidiSystem();

/// Turns a packed short message into a sequencer event with libasound's MIDI event coder; false
/// when the value is no complete short message (no status, a data byte above 127, SysEx).
bool PackedToSeqEvent(uint32_t packed, snd_seq_event& event);
/// Turns a sequencer event back into a packed short message; false for anything else.
bool SeqEventToPacked(const snd_seq_event& event, uint32_t& packed);

/// "number:client:port" (the port's name without a leading repeat of the client's name), cut to
/// kPortNameLimit bytes, never inside a UTF-8 character, never ending in a blank.
/// The client number tells two identical devices apart.
std::string SeqPortName(int clientId, const std::string& client, const std::string& port);

/// Largest piece of a SysEx message sent as one event: a bigger event overflows the kernel's raw
/// MIDI buffer of about 4 KB and is dropped.
constexpr uint32_t kSysExChunk = 3072;
/// Number of events a SysEx message of length bytes is sent in.
constexpr uint32_t SysExChunkCount(uint32_t length, uint32_t chunk = kSysExChunk) {
  return (length + chunk - 1) / chunk;
}
/// Fills event with piece index of the message (pointing into data, not copied).
void SysExChunkEvent(const uint8_t* data, uint32_t length, uint32_t index, snd_seq_event& event,
                     uint32_t chunk = kSysExChunk);

}  // namespace zelbrin
