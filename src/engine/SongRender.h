#pragma once
// Plays a song into the offline built-in synth faster than real time and writes the sound to a
// WAV file, by the scheduler's rules (tick period, track order, mute, solo, transposition, one
// SysEx message per tick) and timed as the live synth is: each event at its exact time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/BuiltInSynth.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

struct RenderResult {
  bool ok = false;
  uint64_t frames = 0;
  int64_t songMs = 0;  // song time at which every track had ended
  int64_t playMs = 0;  // how long that took to play: the length of the sound
  std::string error;
};

/// Called now and then with the song time rendered so far.
using RenderProgress = std::function<void(int64_t renderedMs)>;

/// Rewinds song (CurrentSong must be song, with its mute, solo, transposition and TempoPercent
/// set) and plays
/// it from its start to its end into port of synth, an open synth without an audio driver,
/// writing the sound to path. cancel, when set, stops the render and leaves no file.
RenderResult RenderSong(TSMF& song, BuiltInSynthSystem& synth, MidiHandle port, const std::string& path,
                        const RenderProgress& progress = nullptr, const std::atomic<bool>* cancel = nullptr);

}  // namespace zelbrin
