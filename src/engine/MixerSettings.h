#pragma once
// What the user set in the channel mixer, which wins over the song's own settings: it goes out
// after every chase, so that a start, seek or loop jump does not undo it.
#include <array>
#include <cstdint>
#include <vector>

namespace zelbrin {

/// One channel's mixer strip; -1 leaves that setting to the song.
struct ChannelMix {
  int16_t volume = -1;  // controller 7
  int16_t pan = -1;     // controller 10
  int16_t reverb = -1;  // controller 91
  int16_t chorus = -1;  // controller 93
  int16_t program = -1;
  int16_t bankMsb = -1;  // only with program
  int16_t bankLsb = -1;  // only with program

  bool operator==(const ChannelMix&) const = default;
};

struct MixerSettings {
  std::array<ChannelMix, 16> channels{};

  bool operator==(const MixerSettings&) const = default;
  /// True when no channel overrides anything.
  bool Empty() const;
};

/// The short messages that put mixer on a port, channel by channel; a bank goes before its
/// program, as a module takes the bank only at the next program change. Values out of 0..127
/// are left out.
std::vector<uint32_t> MixerMessages(const MixerSettings& mixer);

}  // namespace zelbrin
