#pragma once
// Records of the in-memory song: event records, tempo entries and the event store.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zelbrin {

#pragma pack(push, 1)
/// One channel event; time-signature entries share the layout with TimeSig in place of Message.
struct R_MIDI_EVENT {
  uint32_t AbsTicks;
  uint32_t AbsTime;
  union {
    uint32_t Message;  // status | data1 << 8 | data2 << 16; 0 ends a track
    uint32_t TimeSig;  // numerator | denominator << 8 | clocks << 16 | 32nds << 24
  };
};

/// One tempo-map entry.
struct R_TEMPO {
  uint32_t AbsTicks;
  uint32_t AbsTime;
  uint32_t Tempo;  // microseconds per quarter note; 0 ends the map
  uint32_t BPM;
};
#pragma pack(pop)

// The playback thread reads these records while the main thread runs, so the layout is binding.
static_assert(sizeof(R_MIDI_EVENT) == 12, "R_MIDI_EVENT must be 12 bytes");
static_assert(sizeof(R_TEMPO) == 16, "R_TEMPO must be 16 bytes");

/// AbsTicks of the record that closes a track.
constexpr uint32_t kEndMarkerTicks = 0x7FFFFFFF;
/// Bytes a store grows by, and the headroom a track keeps behind its last event.
constexpr uint32_t kStoreGrowStep = 16384;
constexpr uint32_t kTrackHeadroom = 1200;
constexpr uint32_t kTrackStoreBytes = 4096;
constexpr uint32_t kTempoStoreBytes = 65536;
constexpr uint32_t kTimeSigStoreBytes = 4096;
// The header counts tracks in 16 bits.
constexpr int kMaxTracks = 65535;

/// A zero-filled, growable array of entries: a track, the tempo map or the time-signature list.
/// Tracks and the time-signature list hold R_MIDI_EVENT entries, the tempo map R_TEMPO entries;
/// the typed pointers below are R_MIDI_EVENT-typed and the tempo helpers reinterpret them.
struct R_ONE_TRACK {
  uint32_t MemSize = 0;
  uint32_t NumBytes = 0;
  uint32_t NumMIDImessages = 0;
  std::string TrackName;
  std::string InstrName;
  uint8_t ProgChangeValue = 0;
  R_MIDI_EVENT* FirstEvent = nullptr;
  R_MIDI_EVENT* WritePos = nullptr;
  // Walked by the timer thread; published with release/acquire.
  std::atomic<R_MIDI_EVENT*> PlayPos{nullptr};
  std::atomic<bool> Mute{false};
  std::atomic<bool> Solo{false};
  // The block the entries live in, kept when the store is emptied so that the next song fills
  // memory that is already mapped instead of faulting in fresh pages; FirstEvent is Block or nil.
  R_MIDI_EVENT* Block = nullptr;
  uint32_t BlockBytes = 0;

  R_ONE_TRACK() = default;
  R_ONE_TRACK(const R_ONE_TRACK&) = delete;
  R_ONE_TRACK& operator=(const R_ONE_TRACK&) = delete;

  R_TEMPO* TempoFirst() const { return reinterpret_cast<R_TEMPO*>(FirstEvent); }
  R_TEMPO* TempoWritePos() const { return reinterpret_cast<R_TEMPO*>(WritePos); }
  void SetTempoWritePos(R_TEMPO* p) { WritePos = reinterpret_cast<R_MIDI_EVENT*>(p); }
};

/// Whether `entries` entries of `entrySize` bytes fit into the store's storage.
inline bool StoreHolds(const R_ONE_TRACK& store, uint64_t entries, size_t entrySize) {
  return store.FirstEvent != nullptr && entries * entrySize <= store.MemSize;
}

/// Tracks numbered 1..kMaxTracks, of which 1..Count() exist. Stores come in groups that never
/// move once made, so a store's address, which the timer thread and the track rows hold, stays
/// valid while more are added for a larger song.
class TTrackArray {
 public:
  static constexpr int kGroupSize = 256;

  TTrackArray() { Reserve(kGroupSize); }
  R_ONE_TRACK& operator[](int n) { return At(n); }
  const R_ONE_TRACK& operator[](int n) const { return const_cast<TTrackArray*>(this)->At(n); }
  /// The number of stores that exist; operator[] takes 1..Count().
  int Count() const { return groups_ * kGroupSize; }
  /// Makes stores 1..n exist (n up to kMaxTracks); false when out of memory.
  bool Reserve(int n);

 private:
  R_ONE_TRACK& At(int n) {
    const auto index = static_cast<size_t>(n - 1);
    return groupStores_[index / kGroupSize][index % kGroupSize];
  }
  static constexpr int kGroups = (kMaxTracks + kGroupSize - 1) / kGroupSize;
  std::array<std::unique_ptr<R_ONE_TRACK[]>, kGroups> groupStores_;
  int groups_ = 0;
};

/// Store management. iInitTrack/iInitTempoList return 0, or -1 when the allocation fails.
int iInitTrack(R_ONE_TRACK& store, uint32_t bytes);
/// Empties the store; its block stays for the next song (iTrimTrack, iReleaseTrack give it back).
void iFreeTrack(R_ONE_TRACK& store);
/// Empties the store and gives its block back.
void iReleaseTrack(R_ONE_TRACK& store);
/// Gives the block back, or the part behind MemSize, when it is far larger than the store needs.
void iTrimTrack(R_ONE_TRACK& store);
/// Enlarges the storage, keeping WritePos and PlayPos on their entries; false when out of memory.
bool iGrowTrack(R_ONE_TRACK& store);
int iInitTempoList(R_ONE_TRACK& store, uint32_t bytes);
/// The size a store of `size` bytes grows to; 0 when that passes 32 bits.
uint32_t NextStoreSize(uint32_t size);
/// Gives a track store that holds no entries room for `entries` entries and the headroom in one
/// block, so that appending them never grows it by copying; false (store unchanged) when it
/// declines. Until iFitTrack, only the entry at the write position is known to be zero.
bool iReserveTrack(R_ONE_TRACK& store, uint64_t entries);
/// Gives a track store the size that growing it from initialBytes to its entry count would have
/// given and zero-fills it behind the entry at the count (the end marker or a zero entry).
void iFitTrack(R_ONE_TRACK& store, uint32_t initialBytes);

}  // namespace zelbrin
