// Render speed of zelbrin-cli render per sound format, as a multiple of real time: the first
// minute of the reader benchmark's 1x file (16 busy tracks, 2000 tempo changes) through the
// offline synth into each format.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/SongRender.h"
#include "song/PlaybackState.h"
#include "support/BenchSongs.h"
#include "support/SmfBuilder.h"

namespace {

using zelbrin::AudioFormat;
using zelbrin::test::Bytes;

constexpr int64_t kRenderedMs = 60000;

void BM_Render(benchmark::State& state) {
  const auto format = static_cast<AudioFormat>(state.range(0));
  state.SetLabel(zelbrin::AudioFormatName(format));
  const Bytes image = zelbrin::test::BenchSongImage(1);
  auto song = std::make_unique<zelbrin::TSMF>();
  if (song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid") < 0) {
    state.SkipWithError("the benchmark file does not read");
    return;
  }
  zelbrin::CurrentSong.store(song.get());
  zelbrin::BuiltInSynthOptions options;
  options.audio = false;
  options.sampleRate = format == AudioFormat::kOpus ? 48000 : 44100;
  zelbrin::BuiltInSynthSystem synth(options);
  zelbrin::MidiHandle port = 0;
  if (synth.OutOpen(port, 0) != zelbrin::MMSYSERR_NOERROR) {
    state.SkipWithError("no General MIDI sound font installed");
    return;
  }
  const std::string dir = zelbrin::test::MakeTempDir();
  const std::string out = dir + "/bench." + zelbrin::AudioFormatName(format);
  int64_t rendered = 0;
  for (auto _ : state) {
    // The whole file plays for over an hour: one minute of it, then the render is stopped, which
    // leaves no file.
    std::atomic<bool> stop{false};
    zelbrin::RenderSong(
        *song, synth, port, out, format,
        [&](int64_t ms) {
          rendered = ms;
          if (ms >= kRenderedMs) stop = true;
        },
        &stop);
  }
  zelbrin::CurrentSong.store(nullptr);
  rmdir(dir.c_str());
  state.counters["song_seconds"] = static_cast<double>(rendered) / 1000.0;
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(rendered) / 1000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Render)
    ->ArgName("format")
    ->DenseRange(static_cast<int>(AudioFormat::kWav), static_cast<int>(AudioFormat::kMp3))
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
