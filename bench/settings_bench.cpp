// The settings file with a long playlist: loading and saving N entries with their titles, which must grow
// linearly with N (a party playlist holds tens of thousands of songs).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "support/BenchSongs.h"

namespace {

// Entry i describes path i of the list saved beside it, so n must be that list's length. With n =
// 3 the titles end in 0, 1 and 2, while the artist stays the same.
std::vector<zelbrin::PlaylistEntryInfo> BenchInfos(size_t n) {
  std::vector<zelbrin::PlaylistEntryInfo> infos(n);
  for (size_t i = 0; i < n; ++i) infos[i] = {"Song title number " + std::to_string(i), "Some Artist", true};
  return infos;
}

// Paths and titles are made before the loop, so the time covers only SavePlaylist. Every iteration
// writes to the same path in a temporary directory, which QTemporaryDir removes on return.
void BM_SavePlaylist(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Zelbrin.ini"));
  const std::vector<std::string> list = zelbrin::test::BenchPlaylist(state.range(0));
  const std::vector<zelbrin::PlaylistEntryInfo> infos = BenchInfos(list.size());
  for (auto _ : state) {
    if (!zelbrin::SavePlaylist(path, list, &infos)) state.SkipWithError("cannot save");
  }
  state.SetComplexityN(state.range(0));
}

void BM_LoadPlaylist(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Zelbrin.ini"));
  const std::vector<std::string> saved = zelbrin::test::BenchPlaylist(state.range(0));
  const std::vector<zelbrin::PlaylistEntryInfo> savedInfos = BenchInfos(saved.size());
  if (!zelbrin::SavePlaylist(path, saved, &savedInfos)) state.SkipWithError("cannot save");
  // Both vectors outlive the iterations, so each load after the first gets vectors that are
  // already filled.
  std::vector<std::string> list;
  std::vector<zelbrin::PlaylistEntryInfo> infos;
  for (auto _ : state) {
    zelbrin::LoadPlaylist(path, list, &infos);
    benchmark::DoNotOptimize(list.data());
  }
  // Checks the last load only. It also catches entries piling up: two loads of 1000 that appended
  // would leave 2000.
  if (static_cast<int64_t>(list.size()) != state.range(0)) state.SkipWithError("entries lost");
  state.SetComplexityN(state.range(0));
}

// Runs with 1000, 10000 and 100000 entries; Complexity() fits the times against the N given to
// SetComplexityN.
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
