#include "engine/MixerSettings.h"

namespace zelbrin {
namespace {

bool Valid(int16_t value) {
  return value >= 0 && value <= 127;
}

uint32_t Short(uint32_t status, uint32_t data1, uint32_t data2) {
  return status | data1 << 8 | data2 << 16;
}

}  // namespace

bool MixerSettings::Empty() const {
  for (const ChannelMix& mix : channels)
    if (!(mix == ChannelMix{})) return false;
  return true;
}

std::vector<uint32_t> MixerMessages(const MixerSettings& mixer) {
  std::vector<uint32_t> out;
  for (uint32_t c = 0; c < mixer.channels.size(); ++c) {
    const ChannelMix& mix = mixer.channels[c];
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

}  // namespace zelbrin
