// Reading speed and memory of the SMF reader on large generated files (time pass included).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace {

using zelbrin::R_ONE_TRACK;
using zelbrin::TSMF;
using zelbrin::test::Bytes;

constexpr int kTracks = 16;
constexpr uint32_t kNotesAt1x = 400000;  // note messages over all tracks
constexpr uint32_t kTempoChangesAt1x = 2000;
constexpr uint32_t kNotesPerText = 1000;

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

// One track: notes on one channel with running status (note-on, then note-on with velocity 0),
// deltas of one and two bytes, a text every kNotesPerText notes and, in track 1, the tempo
// changes spread evenly over the notes.
Bytes TrackBody(int track, uint32_t notes, uint32_t tempoChanges) {
  Bytes body;
  body.reserve(notes * 4);
  const auto channel = static_cast<uint8_t>((track - 1) & 0x0F);
  const std::string name = "Spur " + std::to_string(track);
  PutMeta(body, 0, 0x03, Bytes(name.begin(), name.end()));
  const uint32_t notesPerTempo = tempoChanges ? notes / tempoChanges : 0;
  uint32_t pending = 0;  // delta not yet written
  bool statusDue = true;
  for (uint32_t i = 0; i < notes; ++i) {
    if (notesPerTempo != 0 && i % notesPerTempo == 0 && i / notesPerTempo < tempoChanges) {
      const uint32_t tempo = 400000 + (i / notesPerTempo % 50) * 4000;
      PutMeta(
          body, pending, 0x51,
          {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
      pending = 0;
      statusDue = true;  // a strict reader drops running status after a meta event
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

const Bytes& Image(uint32_t scale) {
  static std::map<uint32_t, Bytes> images;
  Bytes& image = images[scale];
  if (image.empty()) {
    zelbrin::test::SmfBuilder file(1, 480);
    for (int track = 1; track <= kTracks; ++track) {
      zelbrin::test::TrackBuilder builder;
      builder.Raw(TrackBody(track, kNotesAt1x * scale / kTracks, track == 1 ? kTempoChangesAt1x * scale : 0));
      file.AddTrack(builder);
    }
    image = file.Build();
  }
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
