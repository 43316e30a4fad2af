#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "song/Messages.h"
#include "song/SongTypes.h"

namespace zelbrin {

namespace {

// A kept block goes back once it is more than this many times what its store holds, plus a
// slack below which keeping it costs less than fetching it again. Blocks sized by the chunk
// length come out at up to twice what the entries take, so they stay.
constexpr uint64_t kKeepFactor = 4;
constexpr uint64_t kKeepSlack = kStoreGrowStep;

void Detach(R_ONE_TRACK& store) {
  store.MemSize = 0;
  store.NumMIDImessages = 0;
  store.FirstEvent = nullptr;
  store.WritePos = nullptr;
  store.PlayPos.store(nullptr, std::memory_order_release);
}

// Puts the store's storage at the start of its block, empty, with `bytes` bytes.
void Attach(R_ONE_TRACK& store, uint32_t bytes) {
  store.FirstEvent = store.Block;
  store.MemSize = bytes;
  store.WritePos = store.FirstEvent;
  store.PlayPos.store(store.FirstEvent, std::memory_order_release);
}

// Moves the block to one of newBytes bytes, keeping its content up to the smaller size;
// WritePos and PlayPos keep their entries. False when out of memory (the store is unchanged).
bool MoveBlock(R_ONE_TRACK& store, uint32_t newBytes) {
  auto* base = reinterpret_cast<uint8_t*>(store.Block);
  const bool attached = store.FirstEvent != nullptr;
  const size_t writeOffset = store.WritePos ? reinterpret_cast<uint8_t*>(store.WritePos) - base : 0;
  auto* play = store.PlayPos.load(std::memory_order_acquire);
  const size_t playOffset = play ? reinterpret_cast<uint8_t*>(play) - base : 0;
  void* moved = std::realloc(base, newBytes);
  if (moved == nullptr) return false;
  auto* bytes = static_cast<uint8_t*>(moved);
  store.Block = reinterpret_cast<R_MIDI_EVENT*>(bytes);
  store.BlockBytes = newBytes;
  if (attached) {
    store.FirstEvent = store.Block;
    store.WritePos = reinterpret_cast<R_MIDI_EVENT*>(bytes + writeOffset);
    store.PlayPos.store(reinterpret_cast<R_MIDI_EVENT*>(bytes + playOffset), std::memory_order_release);
  }
  return true;
}

}  // namespace

int iInitTrack(R_ONE_TRACK& store, uint32_t bytes) {
  iFreeTrack(store);
  store.TrackName.clear();
  store.InstrName.clear();
  if (store.BlockBytes < bytes) {
    // Nothing in the old block is needed; freeing it first lets the new one take its place.
    std::free(store.Block);
    store.Block = static_cast<R_MIDI_EVENT*>(std::malloc(bytes));
    store.BlockBytes = store.Block != nullptr ? bytes : 0;
    if (store.Block == nullptr) return -1;
  }
  std::memset(store.Block, 0, bytes);
  Attach(store, bytes);
  return 0;
}

void iFreeTrack(R_ONE_TRACK& store) {
  Detach(store);
}

void iReleaseTrack(R_ONE_TRACK& store) {
  Detach(store);
  std::free(store.Block);
  store.Block = nullptr;
  store.BlockBytes = 0;
}

void iTrimTrack(R_ONE_TRACK& store) {
  const uint64_t needed = store.FirstEvent != nullptr ? store.MemSize : 0;
  if (store.BlockBytes <= kKeepFactor * needed + kKeepSlack) return;
  if (needed == 0) {
    iReleaseTrack(store);
    return;
  }
  // Out of memory while shrinking: the larger block simply stays.
  MoveBlock(store, store.MemSize);
}

uint32_t NextStoreSize(uint32_t size) {
  // Small stores grow by the fixed step; large ones by an eighth of their size, so that reading
  // a huge track copies each byte a bounded number of times instead of once per step.
  uint32_t step = kStoreGrowStep;
  if (size / 8 > step) step = (size / 8 / kStoreGrowStep) * kStoreGrowStep;
  return size > UINT32_MAX - step ? 0 : size + step;
}

bool iGrowTrack(R_ONE_TRACK& store) {
  const uint32_t newSize = NextStoreSize(store.MemSize);
  if (newSize == 0 || (newSize > store.BlockBytes && !MoveBlock(store, newSize))) {
    ShowMessage("Program Error - Heap:  no more memory available");
    return false;
  }
  // A store left without storage by a failed allocation starts afresh.
  if (store.FirstEvent == nullptr) Attach(store, 0);
  std::memset(reinterpret_cast<uint8_t*>(store.FirstEvent) + store.MemSize, 0, newSize - store.MemSize);
  store.MemSize = newSize;
  return true;
}

bool iReserveTrack(R_ONE_TRACK& store, uint64_t entries) {
  if (store.FirstEvent == nullptr || store.NumMIDImessages != 0 || store.WritePos != store.FirstEvent)
    return false;
  const uint64_t bytes = entries * sizeof(R_MIDI_EVENT) + kTrackHeadroom;
  if (bytes <= store.MemSize || bytes > UINT32_MAX) return false;
  if (bytes > store.BlockBytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    std::free(store.Block);
    store.Block = static_cast<R_MIDI_EVENT*>(block);
    store.BlockBytes = static_cast<uint32_t>(bytes);
  }
  // Not zeroed as a whole: the bound is generous, and zeroing the part a track never reaches
  // would cost as much as the track itself. The appender keeps the entry at the write position
  // zero; iFitTrack zeroes the rest of what is kept.
  Attach(store, static_cast<uint32_t>(bytes));
  store.FirstEvent[0] = R_MIDI_EVENT{};
  return true;
}

void iFitTrack(R_ONE_TRACK& store, uint32_t initialBytes) {
  if (store.FirstEvent == nullptr) return;
  // The size growing step by step from initialBytes would have reached: the first one whose
  // growth point (count * 12 + headroom reaching the size) lies at or beyond the count.
  const uint64_t count = store.NumMIDImessages;
  uint64_t size = initialBytes;
  while (size <= kTrackHeadroom ||
         (size - kTrackHeadroom + sizeof(R_MIDI_EVENT) - 1) / sizeof(R_MIDI_EVENT) < count) {
    const uint32_t next = NextStoreSize(static_cast<uint32_t>(size));
    if (next == 0) {
      size = store.MemSize;
      break;
    }
    size = next;
  }
  // The entries, the end marker (or zero entry) at the count and the zero entry behind it stay.
  if ((count + 2) * sizeof(R_MIDI_EVENT) > size) size = store.MemSize;
  if (size > store.BlockBytes && !MoveBlock(store, static_cast<uint32_t>(size))) size = store.MemSize;
  // Behind the marker everything is zero, as in a store that grew step by step.
  const uint64_t keep = (count + 1) * sizeof(R_MIDI_EVENT);
  if (keep < size) std::memset(reinterpret_cast<uint8_t*>(store.FirstEvent) + keep, 0, size - keep);
  store.MemSize = static_cast<uint32_t>(size);
}

int iInitTempoList(R_ONE_TRACK& store, uint32_t bytes) {
  if (iInitTrack(store, bytes) != 0) return -1;
  R_TEMPO* first = store.TempoFirst();
  first[0] = R_TEMPO{0, 0, 500000, 120};
  store.NumMIDImessages = 1;
  store.SetTempoWritePos(first + 1);
  return 0;
}

}  // namespace zelbrin

namespace zelbrin {

bool TTrackArray::Reserve(int n) {
  if (n > kMaxTracks) n = kMaxTracks;
  while (Count() < n) {
    std::unique_ptr<R_ONE_TRACK[]> group(new (std::nothrow) R_ONE_TRACK[kGroupSize]);
    if (!group) return false;
    groupStores_[static_cast<size_t>(groups_)] = std::move(group);
    ++groups_;
  }
  return true;
}

}  // namespace zelbrin
