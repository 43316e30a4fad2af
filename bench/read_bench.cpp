// Reading speed and memory of the SMF reader on large generated files (time pass included).
#include <benchmark/benchmark.h>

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

void AddStore(const R_ONE_TRACK& store, uint64_t& bytes, uint64_t& entries) {
  bytes += store.MemSize;
  entries += store.NumMIDImessages;
}

void BM_Read(benchmark::State& state, uint32_t scale) {
  const Bytes& image = Image(scale);
  auto song = std::make_unique<TSMF>();
  for (auto _ : state) {
    song->Clear();
    const int result = song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid");
    if (result != 0) {
      state.SkipWithError(("reader result " + std::to_string(result)).c_str());
      return;
    }
    benchmark::DoNotOptimize(song->TotalTime);
  }
  uint64_t memory = 0;
  uint64_t entries = 0;
  for (int n = 1; n <= song->NumTracks; ++n) AddStore(song->Tracks[n], memory, entries);
  AddStore(song->TempoList, memory, entries);
  AddStore(song->TimeSigList, memory, entries);
  AddStore(song->Format0Copy, memory, entries);
  const auto iterations = static_cast<int64_t>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<int64_t>(image.size()));
  state.counters["file_bytes"] = static_cast<double>(image.size());
  state.counters["events_per_second"] = benchmark::Counter(
      static_cast<double>(entries) * static_cast<double>(iterations), benchmark::Counter::kIsRate);
  state.counters["bytes_per_event"] =
      entries ? static_cast<double>(memory) / static_cast<double>(entries) : 0.0;
}

BENCHMARK_CAPTURE(BM_Read, 1x, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, 10x, 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
