#pragma once
// Which playlist entry auto-play loads next and when the list is through: the rules shared by the
// list button, the end of a song and the desktop controls' Next and Previous. It knows positions
// only; the list itself and the loading stay with their owners.
#include <cstddef>
#include <cstdint>

namespace zelbrin {

class PlaylistSequence {
 public:
  /// What happens at the end of the list.
  enum class Repeat {
    Off,  // auto-play switches off
    All,  // the list starts again at its first entry
  };

  /// The next step of auto-play, as decided by Advance.
  struct Step {
    enum class Kind {
      Nothing,   // the list is empty: nothing changes
      Finished,  // the list is through: auto-play has switched off
      Load,      // load entry; when it loads cleanly, call Loaded
    } kind = Kind::Nothing;
    size_t entry = 0;
  };

  /// True while the list is played through.
  bool Running() const { return running_; }
  explicit operator bool() const { return running_; }
  /// Index (from 0) of the entry that auto-play loads next; the one playing is the entry before.
  int32_t NextIndex() const { return next_; }

  /// Switches auto-play on at the first entry.
  void Start();
  /// Switches auto-play off; the position stays until the next start.
  void Stop() { running_ = false; }

  /// Decides the next step in a list of count entries.
  Step Advance(size_t count, Repeat repeat);
  /// The entry that Advance chose has loaded cleanly: the one after it comes next.
  void Loaded() { ++next_; }

  /// Whether Next leads anywhere: it starts auto-play when it is off.
  bool CanNext(size_t count, Repeat repeat) const;
  /// Whether there is an entry before the one playing.
  bool CanPrevious(size_t count, Repeat repeat) const;
  /// Makes the next Advance choose the entry before the one playing; from the first entry the
  /// last one is before it.
  void StepBack(size_t count);

  /// The entry at index has left the list: what was to come next still comes next.
  void EntryRemoved(size_t index);

 private:
  bool running_ = false;
  int32_t next_ = 0;
};

}  // namespace zelbrin
