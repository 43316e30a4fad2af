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

bool iGrowTrack(R_ONE_TRACK& store) {
  // Small stores grow by the fixed step; large ones by an eighth of their size, so that reading
  // a huge track copies each byte a bounded number of times instead of once per step.
  uint32_t step = kStoreGrowStep;
  if (store.MemSize / 8 > step) step = (store.MemSize / 8 / kStoreGrowStep) * kStoreGrowStep;
  if (store.MemSize > UINT32_MAX - step) {
    ShowMessage("Program Error - Heap:  no more memory available");
    return false;
  }
  const uint32_t newSize = store.MemSize + step;
  auto* base = reinterpret_cast<uint8_t*>(store.FirstEvent);
  const size_t writeOffset = store.WritePos ? reinterpret_cast<uint8_t*>(store.WritePos) - base : 0;
  auto* play = store.PlayPos.load(std::memory_order_acquire);
  const size_t playOffset = play ? reinterpret_cast<uint8_t*>(play) - base : 0;
  void* grown = std::realloc(base, newSize);
  if (grown == nullptr) {
    ShowMessage("Program Error - Heap:  no more memory available");
    return false;
  }
  auto* bytes = static_cast<uint8_t*>(grown);
  std::memset(bytes + store.MemSize, 0, newSize - store.MemSize);
  store.FirstEvent = reinterpret_cast<R_MIDI_EVENT*>(bytes);
  store.WritePos = reinterpret_cast<R_MIDI_EVENT*>(bytes + writeOffset);
  store.PlayPos.store(reinterpret_cast<R_MIDI_EVENT*>(bytes + playOffset), std::memory_order_release);
  store.MemSize = newSize;
  return true;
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
