#include "engine/SongRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/TimedHandOver.h"
#include "platform/MmTimer.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

namespace {

// Below half a step of a 16-bit sample: nothing of it would reach the file.
constexpr float kSilence = 1.0f / 65536;

std::string HoursAndMinutes(uint64_t ms) {
  const uint64_t minutes = ms / 60000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu h %02llu min", static_cast<unsigned long long>(minutes / 60),
                static_cast<unsigned long long>(minutes % 60));
  return text;
}

float Peak(const std::vector<float>& left, const std::vector<float>& right, int frames) {
  float peak = 0;
  for (int i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

}  // namespace

std::string RenderTooLong(const TSMF& song, AudioFormat format, uint32_t rate, uint32_t percent) {
  const uint64_t maxFrames = AudioFormatMaxFrames(format);
  if (maxFrames == UINT64_MAX || rate == 0) return {};
  // One timer period of play time past the song's length is the render's grain.
  const uint64_t playMs = static_cast<uint64_t>(PlayFromSong(song.TotalTime, ClampedTempo(percent))) + 3;
  const uint64_t frames = (playMs + kRenderTailMaxMs) * rate / 1000;
  if (frames <= maxFrames) return {};
  return "the song plays " + HoursAndMinutes(playMs) + ", and a " + AudioFormatName(format) +
         " file holds at most " + HoursAndMinutes(maxFrames * 1000 / rate - kRenderTailMaxMs) +
         " of song at " + std::to_string(rate) + " Hz (flac, ogg, opus and mp3 have no such limit)";
}

RenderResult RenderSong(TSMF& song, BuiltInSynthSystem& synth, MidiHandle port, const std::string& path,
                        AudioFormat format, const RenderProgress& progress, const std::atomic<bool>* cancel) {
  RenderResult result;
  const auto rate = static_cast<uint32_t>(synth.SampleRate());
  AudioFileWriter wav;
  if (!wav.Open(path, format, rate)) {
    result.error = wav.Error();
    return result;
  }
  // The live timer's period, so that events are handed over as a live tick would.
  TimeCaps caps;
  const int64_t period = timeGetDevCaps(caps) == TIMERR_NOERROR ? caps.wPeriodMin + 2 : 3;

  TSMF::Rewind();
  constexpr int kBlock = 4096;
  std::vector<float> left(kBlock), right(kBlock);
  // The live path: ticks hand events over ahead with their exact times and the synth applies
  // them on its sample clock, which offline starts with the song.
  // At another tempo the ticks come at the same pace of play time and the song moves on slower
  // or faster between them.
  const uint32_t percent = TempoPercent.load(std::memory_order_acquire);
  HandOverState state;
  AnchorTimedPort(synth, port, 0, 0, state, percent);
  int64_t playMs = 0;
  int64_t nextReport = 0;
  // The next frames of sound into the file; false with the error set.
  auto renderFrames = [&](int frames) {
    if (synth.Render(left.data(), right.data(), frames) != frames) {
      result.error = "the synth rendered no sound";
      return false;
    }
    if (!wav.Append(left.data(), right.data(), frames)) {
      result.error = wav.Error();
      return false;
    }
    return true;
  };
  while (true) {
    const bool ended = HandOverDue(song, synth, port, playMs * 1'000'000, state).ended || song.NumTracks < 1;
    if (ended) break;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      result.error = "interrupted";
      return result;
    }
    playMs += period;
    const int64_t songMs = SongFromPlay(playMs, percent);
    const uint64_t target = static_cast<uint64_t>(playMs) * rate / 1000;
    while (wav.Frames() < target) {
      if (!renderFrames(static_cast<int>(std::min<uint64_t>(kBlock, target - wav.Frames())))) return result;
    }
    if (progress && songMs >= nextReport) {
      progress(songMs);
      nextReport = songMs + 250;
    }
  }
  // The release and reverb ring out, block by block, until a block is silent.
  const uint64_t tailEnd = wav.Frames() + static_cast<uint64_t>(kRenderTailMaxMs) * rate / 1000;
  constexpr int kTailBlock = 1024;
  while (wav.Frames() < tailEnd) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      result.error = "interrupted";
      return result;
    }
    const int frames = static_cast<int>(std::min<uint64_t>(kTailBlock, tailEnd - wav.Frames()));
    if (!renderFrames(frames)) return result;
    if (Peak(left, right, frames) < kSilence) break;
  }
  if (!wav.Finish()) {
    result.error = wav.Error();
    return result;
  }
  if (progress) progress(SongFromPlay(playMs, percent));
  result.ok = true;
  result.frames = wav.Frames();
  result.songMs = SongFromPlay(playMs, percent);
  result.playMs = playMs;
  return result;
}

}  // namespace zelbrin
