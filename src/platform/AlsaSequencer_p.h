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

/// Keeps libasound from reporting failed opens (no sequencer, no sound card) on stderr.
void SilenceAlsaLibrary();

/// Turns a packed short message into a sequencer event with libasound's MIDI event coder; false
/// when the value is no complete short message (no status, a data byte above 127, SysEx).
bool PackedToSeqEvent(uint32_t packed, snd_seq_event& event);
/// Turns a sequencer event back into a packed short message; false for anything else.
bool SeqEventToPacked(const snd_seq_event& event, uint32_t& packed);

/// "client:port" (the port's name without a leading repeat of the client's name), cut to the 31
/// bytes a port name may have, never inside a UTF-8 character.
std::string SeqPortName(const std::string& client, const std::string& port);

}  // namespace zelbrin
