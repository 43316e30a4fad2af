#include "engine/SongRender.h"

#include <algorithm>
#include <vector>

#include "engine/TimedHandOver.h"
#include "engine/WavFile.h"
#include "platform/MmTimer.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

RenderResult RenderSong(TSMF& song, BuiltInSynthSystem& synth, MidiHandle port, const std::string& path,
                        const RenderProgress& progress, const std::atomic<bool>* cancel) {
  RenderResult result;
  const auto rate = static_cast<uint32_t>(synth.SampleRate());
  WavWriter wav;
  if (!wav.Open(path, rate)) {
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
      const int frames = static_cast<int>(std::min<uint64_t>(kBlock, target - wav.Frames()));
      if (synth.Render(left.data(), right.data(), frames) != frames) {
        result.error = "the synth rendered no sound";
        return result;
      }
      if (!wav.Append(left.data(), right.data(), frames)) {
        result.error = wav.Error();
        return result;
      }
    }
    if (progress && songMs >= nextReport) {
      progress(songMs);
      nextReport = songMs + 250;
    }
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
