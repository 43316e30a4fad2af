#pragma once
// Keeping the timer tick off the song while the main thread moves its cursors, its clock or its
// port.
#include "engine/MidiEngine.h"

namespace zelbrin {

/// For its lifetime no timer tick walks the song: Playing is off, and the tick that was running
/// has finished when the constructor returns. Playing goes on at the end if it was on before,
/// unless StayStopped was called.
class TickHold {
 public:
  explicit TickHold(TMidiEngine& engine) : wasPlaying_(Playing.exchange(false, std::memory_order_seq_cst)) {
    engine.WaitForTickToFinish();
  }
  ~TickHold() {
    if (wasPlaying_) Playing.store(true, std::memory_order_seq_cst);
  }
  TickHold(const TickHold&) = delete;
  TickHold& operator=(const TickHold&) = delete;

  bool WasPlaying() const { return wasPlaying_; }
  /// Playing stays off after the hold (a pause, a stop, a load).
  void StayStopped() { wasPlaying_ = false; }

 private:
  bool wasPlaying_;
};

}  // namespace zelbrin
