#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "song/Messages.h"
#include "song/SongTypes.h"

namespace zelbrin {

void KeepStoreMemoryInProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Every load frees the stores of the last song and allocates megabytes again. Left to the
    // defaults, large blocks go back to the kernel at once and every load pays a page fault per
    // 4 KiB to get them back; keeping them in the heap makes the next load reuse them.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  });
}

int iInitTrack(R_ONE_TRACK& store, uint32_t bytes) {
  iFreeTrack(store);
  store.TrackName.clear();
  store.InstrName.clear();
  void* block = std::calloc(1, bytes);
  if (block == nullptr) return -1;
  store.FirstEvent = static_cast<R_MIDI_EVENT*>(block);
  store.MemSize = bytes;
  store.WritePos = store.FirstEvent;
  store.PlayPos.store(store.FirstEvent, std::memory_order_release);
  return 0;
}

void iFreeTrack(R_ONE_TRACK& store) {
  std::free(store.FirstEvent);
  store.MemSize = 0;
  store.NumMIDImessages = 0;
  store.FirstEvent = nullptr;
  store.WritePos = nullptr;
  store.PlayPos.store(nullptr, std::memory_order_release);
}

uint32_t NextStoreSize(uint32_t size) {
  // Small stores grow by the fixed step; large ones by an eighth of their size, so that reading
  // a huge track copies each byte a bounded number of times instead of once per step.
  uint32_t step = kStoreGrowStep;
  if (size / 8 > step) step = (size / 8 / kStoreGrowStep) * kStoreGrowStep;
  return size > UINT32_MAX - step ? 0 : size + step;
}

namespace {

// Moves the store to a block of newSize bytes, zero-filling what it gains; WritePos and PlayPos
// keep their entries. False when out of memory (the store is left as it was).
bool ResizeStore(R_ONE_TRACK& store, uint32_t newSize) {
  auto* base = reinterpret_cast<uint8_t*>(store.FirstEvent);
  const size_t writeOffset = store.WritePos ? reinterpret_cast<uint8_t*>(store.WritePos) - base : 0;
  auto* play = store.PlayPos.load(std::memory_order_acquire);
  const size_t playOffset = play ? reinterpret_cast<uint8_t*>(play) - base : 0;
  void* moved = std::realloc(base, newSize);
  if (moved == nullptr) return false;
  auto* bytes = static_cast<uint8_t*>(moved);
  if (newSize > store.MemSize) std::memset(bytes + store.MemSize, 0, newSize - store.MemSize);
  store.FirstEvent = reinterpret_cast<R_MIDI_EVENT*>(bytes);
  store.WritePos = reinterpret_cast<R_MIDI_EVENT*>(bytes + writeOffset);
  store.PlayPos.store(reinterpret_cast<R_MIDI_EVENT*>(bytes + playOffset), std::memory_order_release);
  store.MemSize = newSize;
  return true;
}

}  // namespace

bool iGrowTrack(R_ONE_TRACK& store) {
  const uint32_t newSize = NextStoreSize(store.MemSize);
  if (newSize == 0 || !ResizeStore(store, newSize)) {
    ShowMessage("Program Error - Heap:  no more memory available");
    return false;
  }
  return true;
}

bool iReserveTrack(R_ONE_TRACK& store, uint64_t entries) {
  if (store.FirstEvent == nullptr || store.NumMIDImessages != 0 || store.WritePos != store.FirstEvent)
    return false;
  const uint64_t bytes = entries * sizeof(R_MIDI_EVENT) + kTrackHeadroom;
  if (bytes <= store.MemSize || bytes > UINT32_MAX) return false;
  // Not zeroed as a whole: the bound is generous, and zeroing the part a track never reaches
  // would cost as much as the track itself. The appender keeps the entry at the write position
  // zero; iFitTrack zeroes the rest of what is kept.
  void* block = std::malloc(bytes);
  if (block == nullptr) return false;
  std::free(store.FirstEvent);
  store.FirstEvent = static_cast<R_MIDI_EVENT*>(block);
  store.FirstEvent[0] = R_MIDI_EVENT{};
  store.MemSize = static_cast<uint32_t>(bytes);
  store.WritePos = store.FirstEvent;
  store.PlayPos.store(store.FirstEvent, std::memory_order_release);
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
  if (size < store.MemSize) ResizeStore(store, static_cast<uint32_t>(size));
  // Behind the marker everything is zero, as in a store that grew step by step.
  const uint64_t keep = (count + 1) * sizeof(R_MIDI_EVENT);
  if (keep < store.MemSize)
    std::memset(reinterpret_cast<uint8_t*>(store.FirstEvent) + keep, 0, store.MemSize - keep);
  if (size > store.MemSize) ResizeStore(store, static_cast<uint32_t>(size));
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
