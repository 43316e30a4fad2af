#pragma once
// Which playlist entry auto-play loads next and when the list is through: the rules shared by the
// list button, the end of a song and the desktop controls' Next and Previous. It knows positions
// only; the list itself and the loading stay with their owners.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace zelbrin {

class PlaylistSequence {
 public:
  /// What happens at the end of a song and at the end of the list.
  enum class Repeat {
    Off,  // auto-play switches off at the end of the list
    All,  // the list starts again at its first entry
    One,  // the song that ended plays again; Next and Previous still move on
  };

  /// Why auto-play moves on: Repeat::One holds only a song that ended by itself.
  enum class Cause { SongEnded, Skip };

  /// The next step of auto-play, as decided by Advance.
  struct Step {
    enum class Kind {
      Nothing,   // the list is empty: nothing changes
      Finished,  // the list is through: auto-play has switched off
      Load,      // load entry; when it loads cleanly, call Loaded
    } kind = Kind::Nothing;
    size_t entry = 0;
  };

  /// A sequence whose shuffled order comes from seed, so that a test can repeat it.
  explicit PlaylistSequence(uint32_t seed = std::random_device{}()) : rng_(seed) {}

  /// True while the list is played through.
  bool Running() const { return running_; }
  explicit operator bool() const { return running_; }
  /// Position (from 0) in the playing order that auto-play loads next; unshuffled, the entry's
  /// index.
  int32_t NextIndex() const { return next_; }

  /// Switches auto-play on at the start of the list (a fresh order when shuffled).
  void Start();
  /// Switches auto-play off; the position and the queue stay until the next start.
  void Stop() { running_ = false; }

  /// Plays the list in a random order in which no entry comes twice before all have played; off,
  /// the list goes on in turn after the entry playing.
  void SetShuffle(bool on, size_t count);
  bool Shuffled() const { return shuffle_; }

  /// Plays entry index after the song playing, before the rest of the list; several such wait in
  /// the order they were asked for.
  void PlayNext(size_t index) { queue_.push_back(index); }
  /// The entries waiting to play before the rest, first due first.
  const std::deque<size_t>& Queue() const { return queue_; }

  /// Decides the next step in a list of count entries.
  Step Advance(size_t count, Repeat repeat, Cause cause = Cause::SongEnded);
  /// The entry that Advance chose has loaded, or was passed as unreadable: the one after it comes
  /// next.
  void Loaded();

  /// Whether Next leads anywhere: it starts auto-play when it is off.
  bool CanNext(size_t count, Repeat repeat) const;
  /// Whether there is an entry before the one playing.
  bool CanPrevious(size_t count, Repeat repeat) const;
  /// Makes the next Advance choose the entry before the one playing; from the first entry the
  /// last one is before it.
  void StepBack(size_t count);

  /// The entry at index has left the list: what was to come next still comes next.
  void EntryRemoved(size_t index);
  /// The list was put in a new order: entry i is now at newIndex[i]. The queue and the song
  /// playing keep their entries; in turn, the list goes on after the entry playing.
  void Reordered(const std::vector<size_t>& newIndex);
  /// The list was replaced by another one: nothing of the old one waits or counts as playing.
  void ListReplaced();
  /// Takes entry index out of the queue; false when it was not waiting.
  bool Unqueue(size_t index);

 private:
  enum class Chosen { InTurn, Again, Queued };

  size_t EntryAt(int32_t position) const;
  // Brings the shuffled order to count entries: entries added since it was made come at random
  // places among those still to play.
  void FitOrder(size_t count);
  // Shuffles the positions from `from` on; the entry that just played does not open a new round.
  void ShuffleFrom(size_t from, int64_t justPlayed);

  bool running_ = false;
  int32_t next_ = 0;
  int64_t playing_ = -1;  // entry index, -1 before the first load
  bool playingQueued_ = false;
  bool steppedBack_ = false;  // the next Advance goes back in turn, past queue and repeat
  std::deque<size_t> queue_;
  bool shuffle_ = false;
  std::vector<size_t> order_;  // shuffled: the entry at each position
  std::mt19937 rng_;
  // What the last Advance chose, for Loaded.
  Chosen chosen_ = Chosen::InTurn;
  size_t chosenEntry_ = 0;
  int32_t chosenPosition_ = 0;
};

}  // namespace zelbrin
