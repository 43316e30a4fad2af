// Render speed of zelbrin-cli render, as a multiple of real time: the first minute of the reader
// benchmark's 1x file (16 busy tracks, 2000 tempo changes) through the offline synth into a WAV.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/SongRender.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace {

using zelbrin::test::Bytes;

// The same file as the reader benchmark's 1x case.
constexpr int kTracks = 16;
constexpr uint32_t kNotesAt1x = 400000;
constexpr uint32_t kTempoChangesAt1x = 2000;
constexpr uint32_t kNotesPerText = 1000;
constexpr int64_t kRenderedMs = 60000;

void PutVlq(Bytes& out, uint32_t value) {
  const Bytes vlq = zelbrin::test::Vlq(value);
  out.insert(out.end(), vlq.begin(), vlq.end());
}

void PutMeta(Bytes& out, uint32_t delta, uint8_t type, const Bytes& payload) {
  PutVlq(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  PutVlq(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

Bytes TrackBody(int track, uint32_t notes, uint32_t tempoChanges) {
  Bytes body;
  const auto channel = static_cast<uint8_t>((track - 1) & 0x0F);
  const std::string name = "Spur " + std::to_string(track);
  PutMeta(body, 0, 0x03, Bytes(name.begin(), name.end()));
  const uint32_t notesPerTempo = tempoChanges ? notes / tempoChanges : 0;
  uint32_t pending = 0;
  bool statusDue = true;
  for (uint32_t i = 0; i < notes; ++i) {
    if (notesPerTempo != 0 && i % notesPerTempo == 0 && i / notesPerTempo < tempoChanges) {
      const uint32_t tempo = 400000 + (i / notesPerTempo % 50) * 4000;
      PutMeta(
          body, pending, 0x51,
          {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
      pending = 0;
      statusDue = true;
    }
    if (i % kNotesPerText == 0) {
      const std::string text = "Abschnitt " + std::to_string(i / kNotesPerText);
      PutMeta(body, pending, 0x01, Bytes(text.begin(), text.end()));
      pending = 0;
      statusDue = true;
    }
    const bool on = i % 2 == 0;
    PutVlq(body, pending + (on ? 120 : 240));
    pending = 0;
    if (statusDue) body.push_back(static_cast<uint8_t>(0x90 | channel));
    statusDue = false;
    body.push_back(static_cast<uint8_t>(36 + (i / 2 + track * 7) % 60));
    body.push_back(on ? static_cast<uint8_t>(64 + i % 40) : 0);
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return body;
}

void BM_Render(benchmark::State& state) {
  zelbrin::test::SmfBuilder file(1, 480);
  for (int track = 1; track <= kTracks; ++track) {
    zelbrin::test::TrackBuilder builder;
    builder.Raw(TrackBody(track, kNotesAt1x / kTracks, track == 1 ? kTempoChangesAt1x : 0));
    file.AddTrack(builder);
  }
  const Bytes image = file.Build();
  auto song = std::make_unique<zelbrin::TSMF>();
  if (song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid") < 0) {
    state.SkipWithError("the benchmark file does not read");
    return;
  }
  zelbrin::CurrentSong.store(song.get());
  auto synth = zelbrin::CreateOfflineSynthSystem();
  zelbrin::MidiHandle port = 0;
  if (synth->OutOpen(port, 0) != zelbrin::MMSYSERR_NOERROR) {
    state.SkipWithError("no General MIDI sound font installed");
    return;
  }
  const std::string out = "/tmp/zelbrin-render-bench.wav";
  int64_t rendered = 0;
  for (auto _ : state) {
    // The whole file plays for over an hour: one minute of it, then the render is stopped.
    std::atomic<bool> stop{false};
    zelbrin::RenderSong(
        *song, *synth, port, out,
        [&](int64_t ms) {
          rendered = ms;
          if (ms >= kRenderedMs) stop = true;
        },
        &stop);
  }
  zelbrin::CurrentSong.store(nullptr);
  state.counters["song_seconds"] = static_cast<double>(rendered) / 1000.0;
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(rendered) / 1000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Render)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
