#pragma once
// The song clock at a changed tempo. Song time (AbsTime, Elapsed) is the time in the file; play
// time is what passes on the system clock and on a timed port while it plays. Play time runs
// from the same origin as song time, so play = song * 100 / percent.
#include <cstdint>

namespace zelbrin {

constexpr uint32_t kTempoMinPercent = 25;
constexpr uint32_t kTempoMaxPercent = 200;
constexpr uint32_t kTempoStepPercent = 5;

/// A percent brought into the range the player offers.
constexpr uint32_t ClampedTempo(uint32_t percent) {
  return percent < kTempoMinPercent   ? kTempoMinPercent
         : percent > kTempoMaxPercent ? kTempoMaxPercent
                                      : percent;
}

/// Song time of a play time (any unit); INT64_MIN and INT64_MAX stand for "none" and stay.
constexpr int64_t SongFromPlay(int64_t play, uint32_t percent) {
  if (play == INT64_MIN || play == INT64_MAX || percent == 100) return play;
  return play * static_cast<int64_t>(percent) / 100;
}

/// Play time of a song time (any unit), rounded toward zero; INT64_MIN and INT64_MAX stay.
constexpr int64_t PlayFromSong(int64_t song, uint32_t percent) {
  if (song == INT64_MIN || song == INT64_MAX || percent == 100 || percent == 0) return song;
  return song * 100 / static_cast<int64_t>(percent);
}

/// Play ms from startTime to nowMs on the wrapping ms clock: negative while now is before the
/// start time, right across the wrap and for a start time before the clock's zero.
constexpr int64_t PlayMsSince(uint32_t nowMs, uint32_t startTime) {
  return static_cast<int32_t>(nowMs - startTime);
}

/// Song ms at the ms clock value nowMs for a start time (see PlayMsSince).
constexpr int64_t SongMsAt(uint32_t nowMs, uint32_t startTime, uint32_t percent) {
  return SongFromPlay(PlayMsSince(nowMs, startTime), percent);
}

/// The start time that puts song time songMs at the ms clock value nowMs.
constexpr uint32_t StartTimeFor(uint32_t nowMs, int64_t songMs, uint32_t percent) {
  return nowMs - static_cast<uint32_t>(PlayFromSong(songMs, percent));
}

}  // namespace zelbrin
