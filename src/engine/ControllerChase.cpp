#include "engine/ControllerChase.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <thread>

#include "engine/MidiEngine.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// A setting of a channel, one number each: a controller (its number), the program, the channel
// pressure, the pitch bend; and the value of an RPN or NRPN parameter.
constexpr uint32_t kProgram = 128, kPressure = 129, kBend = 130;
uint32_t ChannelKey(uint32_t channel, uint32_t what) {
  return channel << 8 | what;
}
uint32_t ParamKey(uint32_t channel, bool nrpn, uint32_t param) {
  return 1u << 24 | (nrpn ? 1u : 0u) << 23 | channel << 16 | param;
}
bool IsParamKey(uint32_t key) {
  return (key >> 24) != 0;
}

// The RPN and NRPN numbers that select "no parameter".
constexpr int32_t kNullParam = 127 << 7 | 127;

// What the song last set a setting to, and when (its place in the song's order).
struct Kept {
  uint64_t seq = 0;
  int32_t a = -1;  // the value; for a parameter its MSB; for a program the program
  int32_t b = -1;  // for a parameter its LSB; for a program the bank (MSB << 8 | LSB) it chose
};

struct Selection {
  bool seen = false;  // the song has selected a parameter on this channel
  bool nrpn = false;  // the last selection was of an NRPN
  int32_t rpnMsb = -1, rpnLsb = -1, nrpnMsb = -1, nrpnLsb = -1;
  int32_t Param() const {
    const int32_t msb = nrpn ? nrpnMsb : rpnMsb, lsb = nrpn ? nrpnLsb : rpnLsb;
    if (msb < 0 || lsb < 0) return -1;
    const int32_t param = msb << 7 | lsb;
    return param == kNullParam ? -1 : param;
  }
};

// Channels 0..63: 16 for each of the four MIDI ports a song may name (FF 21), whose number its
// events carry in their top byte; the built-in synth plays them apart, other ports fold them.
constexpr uint32_t kChannels = 64;
uint32_t ChannelOf(uint32_t m) {
  const uint32_t port = m >> 24;
  return (m & 0x0F) | (port < kChannels / 16 ? port << 4 : 0);
}

uint32_t Packed(uint32_t status, uint32_t channel, uint32_t d1, uint32_t d2 = 0) {
  return status | (channel & 0x0F) | (d1 & 0x7F) << 8 | (d2 & 0x7F) << 16 | (channel >> 4) << 24;
}

// General MIDI power-on values.
uint32_t DefaultController(uint32_t cc) {
  if (cc == 7) return 100;
  if (cc == 11) return 127;
  if (cc == 8 || cc == 10 || (cc >= 70 && cc <= 79)) return 64;
  if (cc == 91) return 40;
  return 0;
}
// Bend range ±2 semitones, fine and coarse tuning centred. Other parameters have no default
// every device shares: they are not undone.
bool DefaultParam(uint32_t param, uint32_t& msb, uint32_t& lsb) {
  if (param > 2) return false;
  msb = param == 0 ? 2 : 64;
  lsb = 0;
  return true;
}

bool StartsWith(const R_SYSEX_NODE& node, std::initializer_list<int> bytes) {
  if (node.Size < bytes.size()) return false;
  size_t i = 0;
  for (int b : bytes) {
    if (b >= 0 && node.Data[i] != b) return false;
    ++i;
  }
  return true;
}

// GM System On/Off, GM2 On, GS Reset, GS mode set, XG System On and XG All Parameter Reset:
// each puts the whole device back to its defaults.
bool IsResetSysEx(const R_SYSEX_NODE& node) {
  constexpr int any = -1;
  return StartsWith(node, {0xF0, 0x7E, any, 0x09}) ||
         StartsWith(node, {0xF0, 0x41, any, 0x42, 0x12, 0x40, 0x00, 0x7F}) ||
         StartsWith(node, {0xF0, 0x41, any, 0x42, 0x12, 0x00, 0x00, 0x7F}) ||
         (StartsWith(node, {0xF0, 0x43, any, 0x4C, 0x00, 0x00}) && node.Size > 6 &&
          (node.Data[6] == 0x7E || node.Data[6] == 0x7F));
}

// Which setting a SysEx message sets, so that a later one of the same replaces it: a Roland or
// Yamaha parameter by its address, a universal device control (master volume, balance, tuning)
// by its kind; any other message only by itself.
std::string SysExKey(const R_SYSEX_NODE& node) {
  const auto* d = node.Data;
  size_t length = node.Size;
  if (node.Size >= 10 && d[1] == 0x41 && d[4] == 0x12) {
    length = 8;
  } else if (node.Size >= 9 && d[1] == 0x43 && (d[2] & 0xF0) == 0x10) {
    length = 7;
  } else if (node.Size >= 6 && d[1] == 0x7F && d[3] == 0x04) {
    length = 5;
  }
  return std::string(reinterpret_cast<const char*>(d), length);
}

// The song's events in the order the tick sends them: by time, at equal times track by track,
// SysEx after the tracks.
struct Cursor {
  uint32_t ticks;
  int track;  // NumTracks + 1 for the SysEx chain
  const R_MIDI_EVENT* event;
  const R_MIDI_EVENT* end;
  const R_SYSEX_NODE* node;
  bool operator>(const Cursor& other) const {
    return ticks != other.ticks ? ticks > other.ticks : track > other.track;
  }
};

class Chaser {
 public:
  explicit Chaser(bool withSysEx) : withSysEx_(withSysEx) {}

  void Channel(uint32_t m) {
    const uint32_t status = m & 0xF0, channel = ChannelOf(m);
    const auto d1 = static_cast<int32_t>((m >> 8) & 0x7F), d2 = static_cast<int32_t>((m >> 16) & 0x7F);
    Selection& sel = selections_[channel];
    if (status == 0xC0) {
      const int32_t bank = std::max(bankMsb_[channel], 0) << 8 | std::max(bankLsb_[channel], 0);
      Keep(ChannelKey(channel, kProgram), d1, bank);
    } else if (status == 0xD0) {
      Keep(ChannelKey(channel, kPressure), d1);
    } else if (status == 0xE0) {
      Keep(ChannelKey(channel, kBend), d1 | d2 << 7);
    } else if (status == 0xB0) {
      switch (d1) {
        case 6:
        case 38:
        case 96:
        case 97:
          DataEntry(channel, static_cast<uint32_t>(d1), d2);
          break;
        case 98:
        case 99:
        case 100:
        case 101:
          sel.seen = true;
          sel.nrpn = d1 < 100;
          (d1 == 99 ? sel.nrpnMsb : d1 == 98 ? sel.nrpnLsb : d1 == 101 ? sel.rpnMsb : sel.rpnLsb) = d2;
          ++seq_;
          break;
        case 121:
          ResetControllers(channel);
          break;
        default:
          // The channel mode messages set no lasting value here.
          if (d1 >= 120) break;
          if (d1 == 0) bankMsb_[channel] = d2;
          if (d1 == 32) bankLsb_[channel] = d2;
          Keep(ChannelKey(channel, static_cast<uint32_t>(d1)), d2);
          break;
      }
    }
  }

  void SysEx(const R_SYSEX_NODE& node) {
    ++seq_;
    if (IsResetSysEx(node)) {
      // What came before no longer holds on any channel.
      kept_.clear();
      sysEx_.clear();
      selections_ = {};
      bankMsb_.fill(-1);
      bankLsb_.fill(-1);
      reset_ = &node;
      resetSeq_ = seq_;
      return;
    }
    sysEx_[SysExKey(node)] = {seq_, &node};
  }

  /// What the song sets somewhere, before the position or after it.
  void Anywhere(uint32_t m) {
    const uint32_t status = m & 0xF0, channel = ChannelOf(m), d1 = (m >> 8) & 0x7F;
    if (status < 0x80 || status == 0xF0) return;
    used_[channel] = true;
    if (status == 0xC0) set_.insert(ChannelKey(channel, kProgram));
    if (status == 0xD0) set_.insert(ChannelKey(channel, kPressure));
    if (status == 0xE0) set_.insert(ChannelKey(channel, kBend));
    if (status == 0xB0 && d1 < 120 && (d1 < 96 || d1 > 101) && d1 != 6 && d1 != 38)
      set_.insert(ChannelKey(channel, d1));
    // The tuning parameters and the bend range are set by selecting them.
    if (status == 0xB0 && d1 == 100 && ((m >> 16) & 0x7F) <= 2)
      set_.insert(ParamKey(channel, false, (m >> 16) & 0x7F));
  }

  ChaseState Result() const {
    ChaseState state;
    auto add = [&](uint32_t message) { state.steps.push_back({message, nullptr}); };
    std::array<bool, kChannels> paramsSent{};
    // First the defaults, for what the song sets but not before the position.
    for (uint32_t c = 0; c < kChannels; ++c) {
      if (!used_[c]) continue;
      std::set<uint32_t> keys = {0, 32, 7, 10, 11, 64, kProgram, kBend};
      for (uint32_t key : set_)
        if (((key >> (IsParamKey(key) ? 16 : 8)) & 0x3F) == c)
          keys.insert(IsParamKey(key) ? key : key & 0xFF);
      for (uint32_t key : keys) {
        if (IsParamKey(key)) {
          uint32_t msb = 0, lsb = 0;
          if (kept_.count(key) != 0 || !DefaultParam(key & 0x3FFF, msb, lsb)) continue;
          for (uint32_t m : {Packed(0xB0, c, 101, 0), Packed(0xB0, c, 100, key & 0x7F),
                             Packed(0xB0, c, 6, msb), Packed(0xB0, c, 38, lsb)})
            add(m);
          paramsSent[c] = true;
          continue;
        }
        if (kept_.count(ChannelKey(c, key)) != 0) continue;
        if (key == kProgram) {
          add(Packed(0xC0, c, 0));
        } else if (key == kPressure) {
          add(Packed(0xD0, c, 0));
        } else if (key == kBend) {
          add(Packed(0xE0, c, 0, 64));
        } else {
          add(Packed(0xB0, c, key, DefaultController(key)));
        }
      }
    }
    // Then what the song set, in its order.
    std::vector<std::pair<uint64_t, uint32_t>> kept;
    for (const auto& [key, value] : kept_) kept.emplace_back(value.seq, key);
    std::sort(kept.begin(), kept.end());
    std::vector<std::pair<uint64_t, const R_SYSEX_NODE*>> sysEx;
    if (withSysEx_) {
      if (reset_ != nullptr) sysEx.emplace_back(resetSeq_, reset_);
      for (const auto& [key, value] : sysEx_) sysEx.push_back(value);
      std::sort(sysEx.begin(), sysEx.end());
    }
    size_t s = 0;
    for (const auto& [seq, key] : kept) {
      for (; s < sysEx.size() && sysEx[s].first < seq; ++s) state.steps.push_back({0, sysEx[s].second});
      const Kept& value = kept_.at(key);
      if (IsParamKey(key)) {
        const uint32_t c = (key >> 16) & 0x3F, param = key & 0x3FFF;
        const bool nrpn = ((key >> 23) & 1) != 0;
        add(Packed(0xB0, c, nrpn ? 99 : 101, param >> 7));
        add(Packed(0xB0, c, nrpn ? 98 : 100, param & 0x7F));
        if (value.a >= 0) add(Packed(0xB0, c, 6, static_cast<uint32_t>(value.a)));
        if (value.b >= 0) add(Packed(0xB0, c, 38, static_cast<uint32_t>(value.b)));
        paramsSent[c] = true;
        continue;
      }
      const uint32_t c = key >> 8, what = key & 0xFF;
      const auto a = static_cast<uint32_t>(value.a);
      if (what == kProgram) {
        // A bank takes effect at the next program change: the one this program was chosen from.
        const auto bank = static_cast<uint32_t>(value.b);
        add(Packed(0xB0, c, 0, bank >> 8));
        add(Packed(0xB0, c, 32, bank & 0xFF));
        add(Packed(0xC0, c, a));
      } else if (what == kPressure) {
        add(Packed(0xD0, c, a));
      } else if (what == kBend) {
        add(Packed(0xE0, c, a & 0x7F, a >> 7));
      } else {
        add(Packed(0xB0, c, what, a));
      }
    }
    for (; s < sysEx.size(); ++s) state.steps.push_back({0, sysEx[s].second});
    // Last, the parameter each channel had selected, so that the song's next data entry goes
    // where it went; none where the song had selected none.
    for (uint32_t c = 0; c < kChannels; ++c) {
      const Selection& sel = selections_[c];
      if (sel.seen) {
        const int32_t msb = sel.nrpn ? sel.nrpnMsb : sel.rpnMsb, lsb = sel.nrpn ? sel.nrpnLsb : sel.rpnLsb;
        if (msb >= 0) add(Packed(0xB0, c, sel.nrpn ? 99 : 101, static_cast<uint32_t>(msb)));
        if (lsb >= 0) add(Packed(0xB0, c, sel.nrpn ? 98 : 100, static_cast<uint32_t>(lsb)));
      } else if (paramsSent[c]) {
        add(Packed(0xB0, c, 101, 127));
        add(Packed(0xB0, c, 100, 127));
      }
    }
    return state;
  }

 private:
  void Keep(uint32_t key, int32_t a, int32_t b = -1) {
    Kept& k = kept_[key];
    k.seq = ++seq_;
    k.a = a;
    k.b = b;
  }

  void DataEntry(uint32_t channel, uint32_t cc, int32_t value) {
    const Selection& sel = selections_[channel];
    const int32_t param = sel.Param();
    if (param < 0) return;
    const uint32_t key = ParamKey(channel, sel.nrpn, static_cast<uint32_t>(param));
    Kept k = kept_.count(key) != 0 ? kept_[key] : Kept{};
    if (cc == 6) {
      k.a = value;
    } else if (cc == 38) {
      k.b = value;
    } else {
      // Increment and decrement step the whole 14-bit value.
      const int32_t v =
          std::clamp((std::max(k.a, 0) << 7 | std::max(k.b, 0)) + (cc == 96 ? 1 : -1), 0, 16383);
      k.a = v >> 7;
      k.b = v & 0x7F;
    }
    Keep(key, k.a, k.b);
  }

  // As Reset All Controllers resets them: modulation, expression, the pedals, pressure and bend,
  // and the parameter selection; volume, pan, effects, program and parameter values stay.
  void ResetControllers(uint32_t channel) {
    for (uint32_t cc : {1u, 11u, 64u, 65u, 66u, 67u, 68u, 69u}) kept_.erase(ChannelKey(channel, cc));
    kept_.erase(ChannelKey(channel, kPressure));
    kept_.erase(ChannelKey(channel, kBend));
    Selection& sel = selections_[channel];
    sel = Selection{};
    sel.seen = true;
    sel.rpnMsb = sel.rpnLsb = 127;
    ++seq_;
  }

  bool withSysEx_;
  uint64_t seq_ = 0;
  std::map<uint32_t, Kept> kept_;
  std::map<std::string, std::pair<uint64_t, const R_SYSEX_NODE*>> sysEx_;
  const R_SYSEX_NODE* reset_ = nullptr;
  uint64_t resetSeq_ = 0;
  std::array<Selection, kChannels> selections_{};
  std::array<int32_t, kChannels> bankMsb_ = [] {
    std::array<int32_t, kChannels> a{};
    a.fill(-1);
    return a;
  }();
  std::array<int32_t, kChannels> bankLsb_ = bankMsb_;
  std::array<bool, kChannels> used_{};
  std::set<uint32_t> set_;
};

}  // namespace

ChaseState ComputeChase(const TSMF& song, const R_SYSEX_NODE* sysExFrom, bool withSysEx) {
  Chaser chaser(withSysEx);
  std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> due;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    const R_MIDI_EVENT* first = track.FirstEvent;
    if (first == nullptr) continue;
    for (const R_MIDI_EVENT* p = first; p->Message != 0; ++p) chaser.Anywhere(p->Message);
    const R_MIDI_EVENT* end = track.PlayPos.load(std::memory_order_acquire);
    if (end != nullptr && first < end && first->Message != 0)
      due.push({first->AbsTicks, n, first, end, nullptr});
  }
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  TSysExList::FindFirst(node);
  if (node != nullptr && node != sysExFrom)
    due.push({node->AbsTicks, song.NumTracks + 1, nullptr, nullptr, node});
  while (!due.empty()) {
    Cursor c = due.top();
    due.pop();
    if (c.node != nullptr) {
      chaser.SysEx(*c.node);
      const R_SYSEX_NODE* next = c.node->Next;
      if (next != nullptr && next != sysExFrom) due.push({next->AbsTicks, c.track, nullptr, nullptr, next});
      continue;
    }
    chaser.Channel(c.event->Message);
    const R_MIDI_EVENT* next = c.event + 1;
    if (next < c.end && next->Message != 0) due.push({next->AbsTicks, c.track, next, c.end, nullptr});
  }
  return chaser.Result();
}

void SendChase(TMidiEngine& engine, int32_t port, const ChaseState& state) {
  for (const ChaseStep& step : state.steps) {
    if (step.sysEx == nullptr) {
      engine.SendShortMsg(port, step.message);
      continue;
    }
    engine.SendLongMsg(port, step.sysEx->Data, step.sysEx->Size);
    // A module takes nothing in for a moment after a reset (GS asks for 50 ms).
    if (IsResetSysEx(*step.sysEx)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ReleaseSustain(TMidiEngine& engine, int32_t port) {
  for (uint32_t c = 0; c < 16; ++c) engine.SendShortMsg(port, Packed(0xB0, c, 64, 0));
}

}  // namespace zelbrin
