#pragma once
// Bringing a port's channels to the state a song has at a position before playing on from there:
// instrument, bank, volume, pan, expression, pitch bend and sustain. Notes are not chased.
#include <array>
#include <cstdint>

namespace zelbrin {

class TSMF;
class TMidiEngine;

/// Per channel, the last value of each chased message before the position; -1 where the song
/// has none there.
struct ChannelChase {
  bool Used = false;  // the song has any event on this channel
  int16_t BankMsb = -1, BankLsb = -1, Program = -1;
  int16_t Volume = -1, Pan = -1, Expression = -1, Sustain = -1;
  int32_t PitchBend = -1;  // 0..16383
};
using ChaseState = std::array<ChannelChase, 16>;

/// The state of every channel from the events that lie before each track's PlayPos, over all
/// tracks; between tracks the later event wins, at equal times the higher track number (it is
/// sent later within a tick).
ChaseState ComputeChase(const TSMF& song);

/// Sends, for every channel the song uses, the chased values in the order bank, program, volume,
/// pan, expression, pitch bend, sustain; General MIDI defaults stand in for values the song has
/// not set yet, so that a jump backwards undoes what came later. Main thread, Playing false.
void SendChase(TMidiEngine& engine, int32_t port, const ChaseState& state);

/// Lifts the sustain pedal on all 16 channels, so that nothing keeps sounding after a pause.
void ReleaseSustain(TMidiEngine& engine, int32_t port);

}  // namespace zelbrin
