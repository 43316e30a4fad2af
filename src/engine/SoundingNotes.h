#pragma once
// Which keys sound on each output port, so that a reset turns each one off with its own note-off:
// many older synths and modules ignore All Notes Off. Every message to a port passes through
// here, from the timer tick, the input thru and the main thread alike.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/MidiSystem.h"

namespace zelbrin {

/// The keys of one port. Fixed storage and atomics only: written on the real-time paths.
///
/// A message handed over ahead of its time may still be taken back, so a timed note-off does not
/// silence its key at once: each key keeps the play time of its last timed note-on and note-off,
/// and a drop settles them against the time from which it took everything back.
class PortNotes {
 public:
  /// Counts a message sent to sound at once.
  void Sent(uint32_t packed);
  /// Counts a message handed over to sound at play time atNs.
  void Handed(uint32_t packed, int64_t atNs);
  /// Everything handed over at or after fromNs was taken back unplayed (INT64_MIN: all of it,
  /// INT64_MAX: none); what was kept before it will still be played.
  void Dropped(int64_t fromNs);
  /// The play times handed over so far belong to a timeline that no longer holds: every key with
  /// one counts as sounding.
  void Reanchored();
  /// Calls noteOff(packed note-off) for every key that may sound, and forgets them all. Settles
  /// the timed keys as though nothing more will be taken back.
  template <class Send>
  void TurnOff(Send&& noteOff);
  /// Forgets every key (a port just opened).
  void Clear();
  /// The number of keys that may sound now (after settling as TurnOff does), for tests.
  int SoundingCount();

 private:
  // A key's last note-on and note-off. kNone: none since it was last silent. kBefore: on before
  // anything timed now known (sent at once, or settled as sounding).
  static constexpr int64_t kNone = INT64_MIN;
  static constexpr int64_t kBefore = INT64_MIN + 1;
  struct Key {
    std::atomic<int64_t> on{kNone};
    std::atomic<int64_t> off{kNone};
  };
  static constexpr int kKeys = 16 * 128;
  void Settle(int64_t fromNs);
  static bool Sounds(int64_t on, int64_t off, int64_t fromNs);

  std::array<Key, kKeys> keys_{};
  // Set by a timed hand-over, cleared when the keys are settled: most settles have nothing to do.
  std::atomic<bool> timed_{false};
};

template <class Send>
void PortNotes::TurnOff(Send&& noteOff) {
  Settle(INT64_MAX);
  for (int i = 0; i < kKeys; ++i) {
    Key& key = keys_[static_cast<size_t>(i)];
    if (key.on.load(std::memory_order_relaxed) == kNone) continue;
    key.on.store(kNone, std::memory_order_relaxed);
    key.off.store(kNone, std::memory_order_relaxed);
    const auto channel = static_cast<uint32_t>(i >> 7), note = static_cast<uint32_t>(i & 0x7F);
    noteOff(0x80u | channel | note << 8 | 64u << 16);
  }
}

/// Wraps a port system: every output message is counted in its port's PortNotes, and a port
/// reset first sends a note-off to every key that sounds there. Everything else passes through.
std::unique_ptr<MidiSystem> WithSoundingNotes(std::unique_ptr<MidiSystem> system);

/// The keys of the port behind handle in a system made by WithSoundingNotes; nullptr for another
/// system or a port not open.
PortNotes* SoundingNotesOf(MidiSystem& system, MidiHandle handle);

}  // namespace zelbrin
