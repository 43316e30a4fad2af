/*
 * Turns the user's strips into what a player needs: 16-bit masks with bit c for channel c, a
 * master level and a list of short messages. Programs, controllers and the master are checked with
 * Valid as they are read, so -1 and a stray value both count as not set. MixerFromMessages goes
 * the other way, for volume and program alone.
 */
#include "engine/MixerSettings.h"

#include <cstddef>

namespace zelbrin {
namespace {

bool Valid(int16_t value) {
  return value >= 0 && value <= 127;
}

// Status goes in the low byte: Short(0xB2, 7, 100) gives 0x6407B2.
uint32_t Short(uint32_t status, uint32_t data1, uint32_t data2) {
  return status | data1 << 8 | data2 << 16;
}

}  // namespace

bool MixerSettings::Empty() const {
  for (const ChannelMix& mix : channels)
    if (!(mix == ChannelMix{})) return false;
  return Master() == kFullMasterVolume;
}

int16_t MixerSettings::Master() const {
  return Valid(master) ? master : kFullMasterVolume;
}

uint16_t MixerSettings::HeardChannels() const {
  uint16_t muted = 0, soloed = 0;
  for (size_t c = 0; c < channels.size(); ++c) {
    if (channels[c].muted) muted |= static_cast<uint16_t>(1u << c);
    if (channels[c].soloed) soloed |= static_cast<uint16_t>(1u << c);
  }
  // Solo wins over mute: channels 0 and 2 soloed give 0x0005, even if 2 is also muted. With no
  // solo, muting channel 1 alone gives 0xFFFD.
  return soloed != 0 ? soloed : static_cast<uint16_t>(~muted);
}

uint16_t MixerSettings::LockedChannels() const {
  uint16_t locked = 0;
  for (size_t c = 0; c < channels.size(); ++c)
    if (channels[c].locked && Valid(channels[c].program)) locked |= static_cast<uint16_t>(1u << c);
  return locked;
}

std::vector<uint32_t> MixerMessages(const MixerSettings& mixer) {
  std::vector<uint32_t> out;
  for (uint32_t c = 0; c < mixer.channels.size(); ++c) {
    const ChannelMix& mix = mixer.channels[c];
    // Without a valid program the bank is left out too, as it would otherwise take effect at the
    // song's next program change.
    if (Valid(mix.program)) {
      if (Valid(mix.bankMsb)) out.push_back(Short(0xB0 | c, 0, mix.bankMsb));
      if (Valid(mix.bankLsb)) out.push_back(Short(0xB0 | c, 32, mix.bankLsb));
      out.push_back(Short(0xC0 | c, mix.program, 0));
    }
    const struct {
      int16_t value;
      uint32_t controller;
    } controllers[] = {{mix.volume, 7}, {mix.pan, 10}, {mix.reverb, 91}, {mix.chorus, 93}};
    for (const auto& [value, controller] : controllers)
      if (Valid(value)) out.push_back(Short(0xB0 | c, controller, value));
  }
  return out;
}

MixerSettings MixerFromMessages(const std::vector<uint32_t>& messages) {
  MixerSettings mixer;
  for (const uint32_t message : messages) {
    ChannelMix& mix = mixer.channels[message & 0x0F];
    const auto data1 = static_cast<int16_t>(message >> 8 & 0x7F);
    const auto data2 = static_cast<int16_t>(message >> 16 & 0x7F);
    if ((message & 0xF0) == 0xC0) mix.program = data1;
    if ((message & 0xF0) == 0xB0 && data1 == 7) mix.volume = data2;
  }
  return mixer;
}

}  // namespace zelbrin
