#include "engine/SongRender.h"

#include <algorithm>
#include <vector>

#include "engine/DueEvents.h"
#include "engine/WavFile.h"
#include "platform/MmTimer.h"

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
  // The live timer's period, so that events land where a live tick would send them.
  TimeCaps caps;
  const int64_t period = timeGetDevCaps(caps) == TIMERR_NOERROR ? caps.wPeriodMin + 2 : 3;

  TSMF::Rewind();
  constexpr int kBlock = 4096;
  std::vector<float> left(kBlock), right(kBlock);
  auto sendShort = [&](uint32_t message) { synth.OutShortMsg(port, message); };
  auto sendLong = [&](const uint8_t* data, uint32_t size) { synth.OutLongMsg(port, data, size); };
  int64_t songMs = 0;
  int64_t nextReport = 0;
  while (true) {
    const bool ended = song.NumTracks < 1 || SendDueTrackEvents(song, songMs, sendShort);
    SendDueSysEx(songMs, sendLong);
    if (ended) break;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      result.error = "interrupted";
      return result;
    }
    songMs += period;
    const uint64_t target = static_cast<uint64_t>(songMs) * rate / 1000;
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
  if (progress) progress(songMs);
  result.ok = true;
  result.frames = wav.Frames();
  result.songMs = songMs;
  return result;
}

}  // namespace zelbrin
