#pragma once
// Plays a song into the offline built-in synth faster than real time and writes the sound to a
// sound file, by the scheduler's rules (tick period, track order, mute, solo, transposition, one
// SysEx message per tick) and timed as the live synth is: each event at its exact time. The
// release and reverb after the last event ring out until silence.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/AudioFile.h"
#include "platform/BuiltInSynth.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// The longest tail kept after the last event: a note the song never ends would ring forever.
constexpr int64_t kRenderTailMaxMs = 10'000;

struct RenderResult {
  bool ok = false;
  uint64_t frames = 0;  // the length of the sound, tail included
  int64_t songMs = 0;   // song time at which every track had ended
  int64_t playMs = 0;   // how long that took to play, without the tail
  std::string error;
};

/// Empty when the song at percent of its tempo, with the longest tail, fits into a file of
/// format at rate; otherwise what is too long, in hours and minutes.
std::string RenderTooLong(const TSMF& song, AudioFormat format, uint32_t rate, uint32_t percent);

/// Called now and then with the song time rendered so far.
using RenderProgress = std::function<void(int64_t renderedMs)>;

/// Rewinds song (CurrentSong must be song, with its mute, solo, transposition and TempoPercent
/// set) and plays
/// it from its start to its end into port of synth, an open synth without an audio driver,
/// writing the sound to path in format. cancel, when set, stops the render and leaves no file.
RenderResult RenderSong(TSMF& song, BuiltInSynthSystem& synth, MidiHandle port, const std::string& path,
                        AudioFormat format, const RenderProgress& progress = nullptr,
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace zelbrin
