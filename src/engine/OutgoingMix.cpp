/*
 * Applies the user's mix to the song's messages one at a time. Set stores the mix in atomics; Pass
 * reads them to drop a message or to write the held or scaled value into it. Pass also keeps two
 * records: the song's own controller 7 values, from which VolumeMessages rebuilds the levels, and
 * the last note-on of each channel heard, from which Level works out the meters.
 */
#include "engine/OutgoingMix.h"

#include <algorithm>

namespace zelbrin {

OutgoingMix PlayedMix;

namespace {

// The controllers a strip holds, in the order of OutgoingMix::held_.
constexpr uint32_t kHeldControllers[] = {7, 10, 91, 93};
constexpr uint8_t kGmVolume = 100;

// The result is also the second index into held_, so the table and the values array in Set must
// keep the same order.
int HeldIndex(uint32_t controller) {
  for (int i = 0; i < 4; ++i)
    if (kHeldControllers[i] == controller) return i;
  return -1;
}

uint8_t ScaleBy(uint32_t value, uint32_t scale) {
  // Rounded, so that full scale leaves every value as it is.
  return static_cast<uint8_t>((value * scale + 63) / 127);
}

}  // namespace

// -1 marks a controller as free, since 0 is a value the user can hold.
OutgoingMix::OutgoingMix() {
  for (auto& channel : held_)
    for (auto& value : channel) value.store(-1, std::memory_order_relaxed);
  SongRestarts();
}

void OutgoingMix::Set(const MixerSettings& mixer, bool portGain) {
  for (size_t c = 0; c < mixer.channels.size(); ++c) {
    const ChannelMix& mix = mixer.channels[c];
    const int16_t values[] = {mix.volume, mix.pan, mix.reverb, mix.chorus};
    for (size_t i = 0; i < 4; ++i)
      held_[c][i].store(values[i] >= 0 && values[i] <= 127 ? static_cast<int8_t>(values[i]) : int8_t{-1},
                        std::memory_order_relaxed);
  }
  locked_.store(mixer.LockedChannels(), std::memory_order_relaxed);
  scale_.store(portGain ? 127 : static_cast<uint8_t>(mixer.Master()), std::memory_order_relaxed);
  // Last: a tick that sees the new channels heard sees the rest too.
  heard_.store(mixer.HeardChannels(), std::memory_order_release);
}

bool OutgoingMix::Pass(uint32_t& message, int64_t songMs) {
  const uint32_t status = message & 0xF0;
  const uint32_t channel = message & 0x0F;
  const uint32_t data1 = message >> 8 & 0x7F;
  const uint32_t data2 = message >> 16 & 0x7F;
  const uint32_t bit = 1u << channel;
  if (status == 0x90 && data2 != 0) {
    // Note-offs pass, so that what sounded before a mute still ends.
    if ((heard_.load(std::memory_order_acquire) & bit) == 0) return false;
    // The velocity is not 0 here, so even a note at 0 ms stores something other than 0, the mark
    // for no note.
    if (songMs >= 0)
      hits_[channel].store(static_cast<uint64_t>(songMs) << 8 | data2, std::memory_order_relaxed);
    return true;
  }
  const bool locked = (locked_.load(std::memory_order_relaxed) & bit) != 0;
  if (status == 0xC0) return !locked;
  if (status != 0xB0) return true;
  if (locked && (data1 == 0 || data1 == 32)) return false;
  const int held = HeldIndex(data1);
  if (held < 0) return true;
  uint32_t value = data2;
  // The song's value is kept before the user's replaces it, so that VolumeMessages can return to
  // it once the user lets go.
  if (data1 == 7) songVolume_[channel].store(static_cast<uint8_t>(value), std::memory_order_relaxed);
  if (const int8_t user = held_[channel][static_cast<size_t>(held)].load(std::memory_order_relaxed);
      user >= 0)
    value = static_cast<uint32_t>(user);
  if (data1 == 7) value = ScaleBy(value, scale_.load(std::memory_order_relaxed));
  message = (message & 0xFF00FFFF) | value << 16;
  return true;
}

uint32_t OutgoingMix::Scaled(uint32_t message) const {
  // The mask drops the channel and keeps status and controller number, so one comparison finds
  // controller 7 on any channel.
  if ((message & 0xFFF0) != 0x07B0) return message;
  const uint8_t value = ScaleBy(message >> 16 & 0x7F, scale_.load(std::memory_order_relaxed));
  return (message & 0xFF00FFFF) | static_cast<uint32_t>(value) << 16;
}

std::vector<uint32_t> OutgoingMix::VolumeMessages() const {
  std::vector<uint32_t> out;
  for (uint32_t c = 0; c < 16; ++c) {
    const int8_t user = held_[c][0].load(std::memory_order_relaxed);
    const uint32_t volume =
        user >= 0 ? static_cast<uint32_t>(user) : songVolume_[c].load(std::memory_order_relaxed);
    out.push_back(Scaled(0xB0 | c | 7 << 8 | volume << 16));
  }
  return out;
}

// What Set stored is left alone: the user's mix outlasts the song's restart.
void OutgoingMix::SongRestarts() {
  for (auto& volume : songVolume_) volume.store(kGmVolume, std::memory_order_relaxed);
  ClearMeters();
}

int OutgoingMix::Level(int channel, int64_t nowMs) const {
  if (channel < 0 || channel >= 16) return 0;
  const uint64_t hit = hits_[static_cast<size_t>(channel)].load(std::memory_order_relaxed);
  if (hit == 0) return 0;
  // A note handed over ahead of its time counts as sounding: the look-ahead is shorter than the
  // eye can tell, and dense parts would otherwise never light.
  const int64_t age = std::max<int64_t>(0, nowMs - static_cast<int64_t>(hit >> 8));
  if (age >= kMeterFallMs) return 0;
  // A straight-line fall: velocity 100 struck at 1000 ms reads 100 * 300 / 400 = 75 at 1100 ms.
  return static_cast<int>(static_cast<int64_t>(hit & 0x7F) * (kMeterFallMs - age) / kMeterFallMs);
}

// Needed after a jump back: an old hit would lie ahead of the new song time, its age would be held
// at 0, and the meter would stay lit until the song caught up.
void OutgoingMix::ClearMeters() {
  for (auto& hit : hits_) hit.store(0, std::memory_order_relaxed);
}

}  // namespace zelbrin
