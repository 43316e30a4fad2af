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
  /// The song's own program changes and bank selects on the channel are not sent (with program).
  bool locked = false;
  bool muted = false;
  bool soloed = false;

  bool operator==(const ChannelMix&) const = default;
};

/// The master volume at which every channel plays as the song (and the strips) set it.
constexpr int16_t kFullMasterVolume = 127;

struct MixerSettings {
  std::array<ChannelMix, 16> channels{};
  /// 0..127; -1 (or 127) plays at full level.
  int16_t master = -1;

  bool operator==(const MixerSettings&) const = default;
  /// True when no channel overrides anything and the master volume is full.
  bool Empty() const;
  /// The master volume in 0..127.
  int16_t Master() const;
  /// A bit per channel that is heard: while a channel is soloed the soloed ones, else those not muted.
  uint16_t HeardChannels() const;
  /// A bit per channel whose program is locked against the song's program changes.
  uint16_t LockedChannels() const;
};

/// The short messages that put mixer on a port, channel by channel; a bank goes before its
/// program, as a module takes the bank only at the next program change. Values out of 0..127
/// are left out.
std::vector<uint32_t> MixerMessages(const MixerSettings& mixer);

/// The mix that sends messages (controller 7 volumes and program changes, as the command line
/// gives them); for a channel set twice, the last one holds. Other messages are passed over.
MixerSettings MixerFromMessages(const std::vector<uint32_t>& messages);

}  // namespace zelbrin
