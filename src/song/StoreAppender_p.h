#pragma once
// Appends event records to a track store with the growth rule, keeping the write position and
// the count in registers; the store's fields are brought up to date when it goes out of scope
// (also while an exception unwinds), before growing, and on Flush.
#include <cstdint>

#include "song/SongTypes.h"

namespace zelbrin {

class StoreAppender {
 public:
  explicit StoreAppender(R_ONE_TRACK& store) : store_(store) { Load(); }
  ~StoreAppender() { Flush(); }
  StoreAppender(const StoreAppender&) = delete;
  StoreAppender& operator=(const StoreAppender&) = delete;

  /// Appends one event; an event that finds no room (the store could not grow) is dropped.
  void Append(uint32_t ticks, uint32_t message) {
    if (count_ >= growAt_ && !MakeRoom()) return;
    *writePos_ = R_MIDI_EVENT{ticks, 0, {message}};
    ++writePos_;
    ++count_;
    // A reserved store is not zeroed ahead: the entry behind the last one must end the track
    // even when no end marker follows. The growth rule leaves room for it.
    *writePos_ = R_MIDI_EVENT{};
  }

  /// Writes the end marker at the write position; with advance, the write position moves past it.
  void EndMarker(bool advance) {
    // The marker and the zero entry behind it must fit.
    if (writePos_ == nullptr || !StoreHolds(store_, uint64_t{count_} + 2, sizeof(R_MIDI_EVENT))) return;
    writePos_->AbsTicks = kEndMarkerTicks;
    writePos_->AbsTime = 0;
    writePos_->Message = 0;
    if (advance) ++writePos_;
  }

  void Flush() {
    store_.WritePos = writePos_;
    store_.NumMIDImessages = count_;
  }

 private:
  void Load() {
    writePos_ = store_.WritePos;
    count_ = store_.NumMIDImessages;
    // Grow before appending once count * 12 + headroom reaches the size.
    const uint32_t size = store_.MemSize;
    growAt_ = (writePos_ == nullptr || size <= kTrackHeadroom)
                  ? 0
                  : (size - kTrackHeadroom + sizeof(R_MIDI_EVENT) - 1) / sizeof(R_MIDI_EVENT);
  }

  bool MakeRoom() {
    if (!growFailed_) {
      Flush();
      // A failed growth shows its message once; the store keeps its old storage.
      if (iGrowTrack(store_)) {
        Load();
        return true;
      }
      growFailed_ = true;
      Load();
    }
    // Without growth the headroom is still used, as long as the end marker and the zero entry
    // behind it keep their place.
    return writePos_ != nullptr && StoreHolds(store_, uint64_t{count_} + 3, sizeof(R_MIDI_EVENT));
  }

  R_ONE_TRACK& store_;
  R_MIDI_EVENT* writePos_ = nullptr;
  uint32_t count_ = 0;
  uint32_t growAt_ = 0;
  bool growFailed_ = false;
};

}  // namespace zelbrin
