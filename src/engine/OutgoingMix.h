#pragma once
// What the channel mixer does to the song's messages on their way out, read by the timer tick
// without a lock: the channels heard, the instruments locked against the song, the controllers
// the user holds, controller 7 scaled by the master volume on ports without a gain of their own;
// and what each channel last played, for the mixer's meters.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/MixerSettings.h"

namespace zelbrin {

class OutgoingMix {
 public:
  OutgoingMix();

  /// Takes mixer's channels and, for a port without a gain of its own (portGain false), its
  /// master volume as a scale of controller 7. Main thread.
  void Set(const MixerSettings& mixer, bool portGain);
  uint16_t Heard() const { return heard_.load(std::memory_order_relaxed); }
  /// 0..127: what controller 7 is scaled by (127: sent as it is).
  uint8_t VolumeScale() const { return scale_.load(std::memory_order_relaxed); }

  /// One of the song's messages on its way out at song time songMs (-1: a chase, no meter):
  /// false when it must not go out (a note of a channel not heard, a program change or bank
  /// select of a locked channel), else message is rewritten to what goes out. Real-time safe.
  bool Pass(uint32_t& message, int64_t songMs = -1);
  /// A controller-7 message of the mixer itself as it goes out: scaled by the master volume.
  uint32_t Scaled(uint32_t message) const;
  /// The volume of every channel as it should stand now (the user's, else the song's last one),
  /// scaled: what a changed master volume sends.
  std::vector<uint32_t> VolumeMessages() const;
  /// The song starts afresh (loaded, from the top): every channel at the GM default volume, no
  /// meter lit.
  void SongRestarts();

  /// The loudest of what channel played lately, 0..127, at song time nowMs: the velocity of its
  /// last note-on, falling to 0 within kMeterFallMs.
  int Level(int channel, int64_t nowMs) const;
  /// Forgets what the channels played (after a jump: a note from elsewhere is not lit).
  void ClearMeters();
  static constexpr int64_t kMeterFallMs = 400;

 private:
  std::atomic<uint16_t> heard_{0xFFFF};
  std::atomic<uint16_t> locked_{0};
  std::atomic<uint8_t> scale_{127};
  // Per channel the value the user holds of controllers 7, 10, 91 and 93; -1: the song's.
  std::array<std::array<std::atomic<int8_t>, 4>, 16> held_;
  std::array<std::atomic<uint8_t>, 16> songVolume_;
  // The last note-on: its song ms << 8 | velocity; 0 for none.
  std::array<std::atomic<uint64_t>, 16> hits_;
};

/// The mix the song plays with, on every port.
extern OutgoingMix PlayedMix;

}  // namespace zelbrin
