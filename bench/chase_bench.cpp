// What a jump costs the main thread before playing on: the chase of a large song (400 000 notes
// over 16 tracks, 1.5 MB) at its middle and at its end.
#include <benchmark/benchmark.h>

#include "engine/ControllerChase.h"
#include "song/ReadWriteSMF.h"
#include "support/BenchSongs.h"

namespace {

void BM_Chase(benchmark::State& state) {
  static const zelbrin::test::Bytes image = zelbrin::test::BenchSongImage(1);
  static zelbrin::TSMF song;
  static const int read = song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid");
  if (read < 0) {
    state.SkipWithError("the bench song does not read");
    return;
  }
  song.SetPlayPosition(static_cast<uint32_t>(song.TotalTime * state.range(0) / 100));
  size_t steps = 0;
  for (auto _ : state) {
    const zelbrin::ChaseState chase = zelbrin::ComputeChase(song, nullptr);
    steps = chase.steps.size();
    benchmark::DoNotOptimize(steps);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_Chase)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
