/*
 * Reads the part of the song already behind each track's play cursor and turns it into the short
 * messages that put a port's channels into the matching state. ComputeChase only reads the song,
 * so the cursors must already stand at the target position when it is called; its result is then
 * handed to SendChase. Tracks are walked one after another, not merged by time, which is why
 * candidate values carry a stamp.
 */
#include "engine/ControllerChase.h"

#include "engine/MidiEngine.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

struct Stamp {
  uint32_t time = 0;
  int track = 0;
};

bool Later(const Stamp& a, const Stamp& b) {
  // The >= lets a later event of the same track win at the same time: of two volumes at time 480
  // in track 3, the second one walked stays.
  return a.time > b.time || (a.time == b.time && a.track >= b.track);
}

// One chased value with the position it came from.
struct Slot {
  // Negative means empty; offered values are 7 or 14 bits wide and so never negative.
  int32_t value = -1;
  Stamp at;
  void Offer(int32_t v, const Stamp& s) {
    if (value < 0 || Later(s, at)) {
      value = v;
      at = s;
    }
  }
};

enum { kBankMsb, kBankLsb, kProgram, kVolume, kPan, kExpression, kSustain, kBend, kSlots };

uint32_t Packed(uint32_t status, uint32_t d1, uint32_t d2) {
  // Status goes in the lowest byte: volume 100 on channel index 2 gives 0x6407B2.
  return status | d1 << 8 | d2 << 16;
}

}  // namespace

ChaseState ComputeChase(const TSMF& song) {
  std::array<std::array<Slot, kSlots>, 16> slots{};
  ChaseState state{};
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    const R_MIDI_EVENT* p = track.FirstEvent;
    const R_MIDI_EVENT* end = track.PlayPos.load(std::memory_order_acquire);
    if (p == nullptr || end == nullptr) continue;
    // The event at the cursor has not been played yet and is left out; a zero message ends the
    // track.
    for (; p < end && p->Message != 0; ++p) {
      const uint32_t m = p->Message;
      const uint32_t status = m & 0xF0, channel = m & 0x0F;
      const int32_t d1 = static_cast<int32_t>((m >> 8) & 0x7F), d2 = static_cast<int32_t>((m >> 16) & 0x7F);
      // The low nibble of a system message is not a channel and would mark the wrong one as used.
      if (status < 0x80 || status == 0xF0) continue;
      state[channel].Used = true;
      auto& s = slots[channel];
      const Stamp at{p->AbsTime, n};
      if (status == 0xC0) {
        s[kProgram].Offer(d1, at);
      } else if (status == 0xE0) {
        // The low seven bits come first: data bytes 0 and 64 give 8192, the centre.
        s[kBend].Offer(d1 | d2 << 7, at);
      } else if (status == 0xB0) {
        switch (d1) {
          case 0:
            s[kBankMsb].Offer(d2, at);
            break;
          case 32:
            s[kBankLsb].Offer(d2, at);
            break;
          case 7:
            s[kVolume].Offer(d2, at);
            break;
          case 10:
            s[kPan].Offer(d2, at);
            break;
          case 11:
            s[kExpression].Offer(d2, at);
            break;
          case 64:
            s[kSustain].Offer(d2, at);
            break;
          case 121:  // Reset All Controllers: what came before no longer holds
            for (int k : {kVolume, kPan, kExpression, kSustain, kBend}) s[k] = Slot{};
            break;
          default:
            break;
        }
      }
    }
  }
  for (size_t c = 0; c < 16; ++c) {
    const auto& s = slots[c];
    ChannelChase& out = state[c];
    out.BankMsb = static_cast<int16_t>(s[kBankMsb].value);
    out.BankLsb = static_cast<int16_t>(s[kBankLsb].value);
    out.Program = static_cast<int16_t>(s[kProgram].value);
    out.Volume = static_cast<int16_t>(s[kVolume].value);
    out.Pan = static_cast<int16_t>(s[kPan].value);
    out.Expression = static_cast<int16_t>(s[kExpression].value);
    out.Sustain = static_cast<int16_t>(s[kSustain].value);
    out.PitchBend = s[kBend].value;
  }
  return state;
}

void SendChase(TMidiEngine& engine, int32_t port, const ChaseState& state) {
  // Zero is a real value, so a volume of 0 stays 0 and only a negative one takes the default.
  auto orDefault = [](int32_t v, int32_t def) { return static_cast<uint32_t>(v >= 0 ? v : def); };
  for (uint32_t c = 0; c < 16; ++c) {
    const ChannelChase& ch = state[c];
    if (!ch.Used) continue;
    // General MIDI power-on values where the song has set nothing yet.
    engine.SendShortMsg(port, Packed(0xB0 | c, 0, orDefault(ch.BankMsb, 0)));
    engine.SendShortMsg(port, Packed(0xB0 | c, 32, orDefault(ch.BankLsb, 0)));
    // A bank select takes effect only with the next program change, so the program must follow
    // both bank messages.
    engine.SendShortMsg(port, Packed(0xC0 | c, orDefault(ch.Program, 0), 0));
    engine.SendShortMsg(port, Packed(0xB0 | c, 7, orDefault(ch.Volume, 100)));
    engine.SendShortMsg(port, Packed(0xB0 | c, 10, orDefault(ch.Pan, 64)));
    engine.SendShortMsg(port, Packed(0xB0 | c, 11, orDefault(ch.Expression, 127)));
    const uint32_t bend = orDefault(ch.PitchBend, 8192);
    engine.SendShortMsg(port, Packed(0xE0 | c, bend & 0x7F, bend >> 7));
    engine.SendShortMsg(port, Packed(0xB0 | c, 64, orDefault(ch.Sustain, 0)));
  }
}

void ReleaseSustain(TMidiEngine& engine, int32_t port) {
  for (uint32_t c = 0; c < 16; ++c) engine.SendShortMsg(port, Packed(0xB0 | c, 64, 0));
}

}  // namespace zelbrin
