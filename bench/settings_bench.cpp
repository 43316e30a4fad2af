// The settings file with a long playlist: loading and saving N entries, which must grow linearly
// with N (a party playlist holds tens of thousands of songs).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "support/BenchSongs.h"

namespace {

void BM_SavePlaylist(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Zelbrin.ini"));
  const std::vector<std::string> list = zelbrin::test::BenchPlaylist(state.range(0));
  for (auto _ : state) {
    if (!zelbrin::SavePlaylist(path, list)) state.SkipWithError("cannot save");
  }
  state.SetComplexityN(state.range(0));
}

void BM_LoadPlaylist(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Zelbrin.ini"));
  if (!zelbrin::SavePlaylist(path, zelbrin::test::BenchPlaylist(state.range(0))))
    state.SkipWithError("cannot save");
  std::vector<std::string> list;
  for (auto _ : state) {
    zelbrin::LoadPlaylist(path, list);
    benchmark::DoNotOptimize(list.data());
  }
  if (static_cast<int64_t>(list.size()) != state.range(0)) state.SkipWithError("entries lost");
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_SavePlaylist)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LoadPlaylist)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
