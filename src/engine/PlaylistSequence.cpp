#include "engine/PlaylistSequence.h"

namespace zelbrin {

void PlaylistSequence::Start() {
  running_ = true;
  next_ = 0;
}

PlaylistSequence::Step PlaylistSequence::Advance(size_t count, Repeat repeat) {
  if (count == 0) return {};
  // A stale call after a stop ends the list as its last entry would.
  if (!running_ || next_ < 0 || static_cast<size_t>(next_) >= count) {
    if (repeat == Repeat::Off) {
      running_ = false;
      next_ = 0;
      return {Step::Kind::Finished, 0};
    }
    next_ = 0;
  }
  return {Step::Kind::Load, static_cast<size_t>(next_)};
}

bool PlaylistSequence::CanNext(size_t count, Repeat repeat) const {
  if (count == 0) return false;
  return !running_ || static_cast<size_t>(next_) < count || repeat == Repeat::All;
}

bool PlaylistSequence::CanPrevious(size_t count, Repeat repeat) const {
  return running_ && count > 0 && (next_ >= 2 || repeat == Repeat::All);
}

void PlaylistSequence::StepBack(size_t count) {
  if (count == 0) return;
  // Two back from the entry due next is the one before the entry playing; going round keeps
  // even a list of one entry inside the list.
  const auto n = static_cast<int64_t>(count);
  next_ = static_cast<int32_t>(((next_ - 2) % n + n) % n);
}

void PlaylistSequence::EntryRemoved(size_t index) {
  if (static_cast<int64_t>(index) < next_) --next_;
}

}  // namespace zelbrin
