#include "engine/PlaylistSequence.h"

#include <algorithm>
#include <numeric>

namespace zelbrin {

void PlaylistSequence::Start() {
  running_ = true;
  next_ = 0;
  playing_ = -1;
  playingQueued_ = false;
  steppedBack_ = false;
  // Rebuilt on the next Advance, when the count is known.
  order_.clear();
}

void PlaylistSequence::SetShuffle(bool on, size_t count) {
  if (on == shuffle_) return;
  shuffle_ = on;
  if (on) {
    // What has played in turn stays played; only the rest is drawn.
    order_.resize(count);
    std::iota(order_.begin(), order_.end(), size_t{0});
    ShuffleFrom(std::min(static_cast<size_t>(std::max(next_, 0)), count), -1);
  } else {
    next_ = playing_ >= 0 ? static_cast<int32_t>(playing_ + 1) : 0;
    order_.clear();
  }
}

size_t PlaylistSequence::EntryAt(int32_t position) const {
  return shuffle_ ? order_[static_cast<size_t>(position)] : static_cast<size_t>(position);
}

void PlaylistSequence::FitOrder(size_t count) {
  if (order_.size() > count) {
    // Entries left without word: a fresh order is the only one known to be whole.
    order_.clear();
    next_ = std::min(next_, static_cast<int32_t>(count));
  }
  const size_t from = std::min(static_cast<size_t>(std::max(next_, 0)), order_.size());
  // Each new entry goes to a random place among those still to play; from an empty order this
  // draws a uniform shuffle.
  for (size_t entry = order_.size(); entry < count; ++entry) {
    std::uniform_int_distribution<size_t> place(from, order_.size());
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(place(rng_)), entry);
  }
}

void PlaylistSequence::ShuffleFrom(size_t from, int64_t justPlayed) {
  std::shuffle(order_.begin() + static_cast<std::ptrdiff_t>(from), order_.end(), rng_);
  // A new round that opened with the song just heard would play it twice running.
  if (from == 0 && order_.size() > 1 && static_cast<int64_t>(order_[0]) == justPlayed) {
    std::uniform_int_distribution<size_t> other(1, order_.size() - 1);
    std::swap(order_[0], order_[other(rng_)]);
  }
}

PlaylistSequence::Step PlaylistSequence::Advance(size_t count, Repeat repeat, Cause cause) {
  if (count == 0) return {};
  if (shuffle_) FitOrder(count);
  const bool back = steppedBack_;
  steppedBack_ = false;
  if (running_ && !back) {
    if (repeat == Repeat::One && cause == Cause::SongEnded && playing_ >= 0 &&
        static_cast<size_t>(playing_) < count) {
      chosen_ = Chosen::Again;
      return {Step::Kind::Load, static_cast<size_t>(playing_)};
    }
    while (!queue_.empty()) {
      const size_t entry = queue_.front();
      queue_.pop_front();
      if (entry >= count) continue;
      chosen_ = Chosen::Queued;
      chosenEntry_ = entry;
      return {Step::Kind::Load, entry};
    }
  }
  // A stale call after a stop ends the list as its last entry would.
  if (!running_ || next_ < 0 || static_cast<size_t>(next_) >= count) {
    if (repeat == Repeat::Off) {
      running_ = false;
      next_ = 0;
      return {Step::Kind::Finished, 0};
    }
    next_ = 0;
    if (shuffle_) ShuffleFrom(0, playing_);
  }
  chosen_ = Chosen::InTurn;
  chosenPosition_ = next_;
  chosenEntry_ = EntryAt(next_);
  return {Step::Kind::Load, chosenEntry_};
}

void PlaylistSequence::Loaded() {
  switch (chosen_) {
    case Chosen::Again:
      break;
    case Chosen::Queued:
      playing_ = static_cast<int64_t>(chosenEntry_);
      playingQueued_ = true;
      break;
    case Chosen::InTurn:
      next_ = chosenPosition_ + 1;
      playing_ = static_cast<int64_t>(chosenEntry_);
      playingQueued_ = false;
      break;
  }
  chosen_ = Chosen::InTurn;
  chosenPosition_ = next_;
  chosenEntry_ = 0;
}

bool PlaylistSequence::CanNext(size_t count, Repeat repeat) const {
  if (count == 0) return false;
  if (!running_ || static_cast<size_t>(next_) < count || repeat != Repeat::Off) return true;
  return std::any_of(queue_.begin(), queue_.end(), [count](size_t e) { return e < count; });
}

bool PlaylistSequence::CanPrevious(size_t count, Repeat repeat) const {
  // A queued entry came after the list entry played before it.
  return running_ && count > 0 && (next_ >= (playingQueued_ ? 1 : 2) || repeat != Repeat::Off);
}

void PlaylistSequence::StepBack(size_t count) {
  if (count == 0) return;
  // Two back from the entry due next is the one before the entry playing (one back when a queued
  // entry plays); going round keeps even a list of one entry inside the list.
  const auto n = static_cast<int64_t>(count);
  const int64_t back = playingQueued_ ? 1 : 2;
  next_ = static_cast<int32_t>(((next_ - back) % n + n) % n);
  steppedBack_ = true;
}

void PlaylistSequence::EntryRemoved(size_t index) {
  std::erase(queue_, index);
  for (size_t& e : queue_) {
    if (e > index) --e;
  }
  if (playing_ == static_cast<int64_t>(index)) {
    playing_ = -1;
  } else if (playing_ > static_cast<int64_t>(index)) {
    --playing_;
  }
  if (!shuffle_) {
    if (static_cast<int64_t>(index) < next_) --next_;
    return;
  }
  const auto at = std::find(order_.begin(), order_.end(), index);
  if (at == order_.end()) return;
  if (at - order_.begin() < next_) --next_;
  order_.erase(at);
  for (size_t& e : order_) {
    if (e > index) --e;
  }
}

void PlaylistSequence::Reordered(const std::vector<size_t>& newIndex) {
  const auto moved = [&newIndex](size_t e) { return e < newIndex.size() ? newIndex[e] : e; };
  for (size_t& e : queue_) e = moved(e);
  const int64_t wasPlaying = playing_;
  if (playing_ >= 0) playing_ = static_cast<int64_t>(moved(static_cast<size_t>(playing_)));
  if (shuffle_) {
    // The round keeps its order of songs, whatever their new places in the list.
    for (size_t& e : order_) e = moved(e);
    return;
  }
  if (playingQueued_ || wasPlaying < 0) {
    // The entry due next stays due next.
    if (next_ >= 0 && static_cast<size_t>(next_) < newIndex.size())
      next_ = static_cast<int32_t>(newIndex[static_cast<size_t>(next_)]);
  } else {
    next_ = static_cast<int32_t>(playing_ + 1);
  }
}

void PlaylistSequence::ListReplaced() {
  queue_.clear();
  playing_ = -1;
  playingQueued_ = false;
  steppedBack_ = false;
  next_ = 0;
  order_.clear();
}

bool PlaylistSequence::Unqueue(size_t index) {
  return std::erase(queue_, index) > 0;
}

}  // namespace zelbrin
