// Reading speed and memory of the SMF reader on large generated files (time pass included).
// BM_Read: the next load, one song after another into the same song object, as a player does.
// BM_FirstLoad: every load into a new song object, whose stores start without memory.
// bench/read_malloc_compare.sh runs BM_Read once more with glibc's mmap threshold raised.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "song/ReadWriteSMF.h"
#include "support/BenchSongs.h"

namespace {

using zelbrin::R_ONE_TRACK;
using zelbrin::TSMF;
using zelbrin::test::Bytes;

const Bytes& Image(uint32_t scale) {
  static std::map<uint32_t, Bytes> images;
  Bytes& image = images[scale];
  if (image.empty()) image = zelbrin::test::BenchSongImage(scale);
  return image;
}

int64_t MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct StoreTotals {
  uint64_t memSize = 0;  // what the stores report, as grown step by step
  uint64_t block = 0;    // what they really hold
  uint64_t entries = 0;
  void Add(const R_ONE_TRACK& store) {
    memSize += store.MemSize;
    block += store.BlockBytes;
    entries += store.NumMIDImessages;
  }
};

bool Read(benchmark::State& state, TSMF& song, const Bytes& image) {
  const int result = song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid");
  if (result == 0) return true;
  state.SkipWithError(("reader result " + std::to_string(result)).c_str());
  return false;
}

void Report(benchmark::State& state, const TSMF& song, const Bytes& image, int64_t faults) {
  StoreTotals totals;
  for (int n = 1; n <= song.NumTracks; ++n) totals.Add(song.Tracks[n]);
  totals.Add(song.TempoList);
  totals.Add(song.TimeSigList);
  totals.Add(song.Format0Copy);
  const auto iterations = static_cast<int64_t>(state.iterations());
  const auto entries = static_cast<double>(totals.entries);
  state.SetBytesProcessed(iterations * static_cast<int64_t>(image.size()));
  state.counters["file_bytes"] = static_cast<double>(image.size());
  state.counters["events_per_second"] =
      benchmark::Counter(entries * static_cast<double>(iterations), benchmark::Counter::kIsRate);
  state.counters["bytes_per_event"] = entries > 0 ? static_cast<double>(totals.memSize) / entries : 0.0;
  state.counters["held_bytes_per_event"] = entries > 0 ? static_cast<double>(totals.block) / entries : 0.0;
  state.counters["faults_per_load"] =
      iterations > 0 ? static_cast<double>(faults) / static_cast<double>(iterations) : 0.0;
}

void BM_Read(benchmark::State& state, uint32_t scale) {
  const Bytes& image = Image(scale);
  auto song = std::make_unique<TSMF>();
  // The song before the first measured one: from then on every load follows another.
  song->Clear();
  if (!Read(state, *song, image)) return;
  const int64_t faultsBefore = MinorFaults();
  for (auto _ : state) {
    song->Clear();
    if (!Read(state, *song, image)) return;
    benchmark::DoNotOptimize(song->TotalTime);
  }
  Report(state, *song, image, MinorFaults() - faultsBefore);
}

void BM_FirstLoad(benchmark::State& state, uint32_t scale) {
  const Bytes& image = Image(scale);
  std::unique_ptr<TSMF> song;
  const int64_t faultsBefore = MinorFaults();
  for (auto _ : state) {
    // Giving the last song's memory back is not part of a first load.
    state.PauseTiming();
    song.reset();
    song = std::make_unique<TSMF>();
    state.ResumeTiming();
    if (!Read(state, *song, image)) return;
    benchmark::DoNotOptimize(song->TotalTime);
  }
  Report(state, *song, image, MinorFaults() - faultsBefore);
}

BENCHMARK_CAPTURE(BM_Read, 1x, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, 10x, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstLoad, 1x, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstLoad, 10x, 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
