#pragma once
// The synth's channels: 16 for each MIDI port a song addresses (its port meta events), which the
// song keeps in the top byte of a packed message. Beyond the ports it has, a port plays on the
// first one's channels, as on a device with one port.
#include <cstdint>

namespace zelbrin::synth {

constexpr int kPorts = 4;
constexpr int kChannels = 16 * kPorts;

/// The synth's channel of a packed channel message.
constexpr int ChannelOf(uint32_t packed) {
  const uint32_t port = packed >> 24;
  return static_cast<int>(packed & 0x0F) + (port < kPorts ? 16 * static_cast<int>(port) : 0);
}

}  // namespace zelbrin::synth
