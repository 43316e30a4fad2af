// Cost of one timer tick of the timed hand-over's walk on a song with 20 000 tempo changes and
// 16 tracks whose events lie on different grids: each tick asks the shared exact song clock for
// the next event of every track, so the clock's positions jump to and fro between tracks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/DueEvents.h"
#include "engine/ExactSongTime.h"
#include "engine/TimedHandOver.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace {

using zelbrin::test::Bytes;
using zelbrin::test::TrackBuilder;

constexpr uint32_t kTempoChanges = 20000;
constexpr uint32_t kTicksPerTempo = 48;
constexpr int kTracks = 16;
constexpr int64_t kTimerPeriodNs = 3'000'000;

Bytes ManyTempoSong() {
  zelbrin::test::SmfBuilder file(1, 480);
  const uint32_t end = kTempoChanges * kTicksPerTempo;
  for (int track = 1; track <= kTracks; ++track) {
    TrackBuilder builder;
    uint32_t last = 0;
    // Grids of 91..151 ticks: no two tracks share their next event for long.
    const uint32_t grid = 87 + 4 * static_cast<uint32_t>(track);
    uint32_t nextTempo = 0;
    for (uint32_t t = 0; t < end; t += grid) {
      while (track == 1 && nextTempo <= t && nextTempo < end) {
        builder.Tempo(nextTempo - last, 400000 + nextTempo / kTicksPerTempo % 50 * 4000);
        last = nextTempo;
        nextTempo += kTicksPerTempo;
      }
      builder.NoteOn(t - last, static_cast<uint8_t>(track - 1), 60, 100);
      last = t;
    }
    file.AddTrack(builder.EndOfTrack());
  }
  return file.Build();
}

void BM_TimedWalkPerTick(benchmark::State& state) {
  const Bytes image = ManyTempoSong();
  auto song = std::make_unique<zelbrin::TSMF>();
  if (song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "tempo.mid") < 0) {
    state.SkipWithError("the benchmark file does not read");
    return;
  }
  const auto rewind = [&] {
    for (int t = 1; t <= song->NumTracks; ++t) song->Tracks[t].PlayPos.store(song->Tracks[t].FirstEvent);
  };
  rewind();
  zelbrin::SongClockNs clock;
  int64_t ticks = 0;
  int64_t handed = 0;
  // One iteration plays the whole song (about 17 minutes) tick by tick, so that positions late
  // in the tempo map count as much as early ones.
  for (auto _ : state) {
    rewind();
    clock.Reset();
    bool ended = false;
    for (int64_t songNs = 0; !ended; songNs += kTimerPeriodNs, ++ticks) {
      // The walk of one tick as the timed hand-over does it: every event up to the look-ahead.
      const int64_t horizon = songNs + zelbrin::kLeastLookAheadNs;
      ended = zelbrin::WalkDueTrackEvents(
          *song,
          [&](const zelbrin::R_MIDI_EVENT& event) { return clock.At(*song, event.AbsTicks) <= horizon; },
          [&](uint32_t message) {
            benchmark::DoNotOptimize(message);
            ++handed;
          });
    }
  }
  state.counters["tempo_changes"] = song->TempoList.NumMIDImessages;
  state.counters["tracks"] = song->NumTracks;
  state.counters["events_per_tick"] = static_cast<double>(handed) / static_cast<double>(ticks);
  // CPU time per tick, shown in seconds with an SI prefix.
  state.counters["per_tick"] = benchmark::Counter(static_cast<double>(ticks),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TimedWalkPerTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
