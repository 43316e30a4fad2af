// The event list window on a song of one million events: opening it (copying the track and
// painting the first page) and scrolling it page by page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <memory>

#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"
#include "windows/EventWin.h"

namespace {

using zelbrin::TSMF;
using zelbrin::test::SmfBuilder;
using zelbrin::test::TrackBuilder;

constexpr int kEvents = 1000000;

// One track of note-ons and note-offs, some controllers between them.
const TSMF& MillionEventSong() {
  static const std::unique_ptr<TSMF> song = [] {
    TrackBuilder track;
    for (int i = 0; i < kEvents / 4; ++i)
      track.NoteOn(1, 0, 60, 100).Event(0, 0xB0, 7, 90).Event(0, 0xE0, 0, 64).NoteOff(1, 0, 60);
    const auto bytes = SmfBuilder(1, 480).AddTrack(track.EndOfTrack()).Build();
    auto s = std::make_unique<TSMF>();
    s->ReadImage(bytes.data(), static_cast<uint32_t>(bytes.size()), "/bench/million.mid");
    return s;
  }();
  return *song;
}

// From the menu entry to a painted first page.
void BM_OpenEventList(benchmark::State& state) {
  const TSMF& song = MillionEventSong();
  if (song.Tracks[1].NumMIDImessages != static_cast<uint32_t>(kEvents)) {
    state.SkipWithError("fixture holds a different number of events");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<zelbrin::TEventForm> form(zelbrin::ShowEventWindow(&song, "MIDI-Event-Liste"));
    benchmark::DoNotOptimize(form->grab());
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = kEvents;
}
BENCHMARK(BM_OpenEventList)->Unit(benchmark::kMillisecond)->UseRealTime();

// One page further down and painted; a page must take well under a 16 ms frame.
void BM_ScrollEventList(benchmark::State& state) {
  const TSMF& song = MillionEventSong();
  std::unique_ptr<zelbrin::TEventForm> form(zelbrin::ShowEventWindow(&song, "MIDI-Event-Liste"));
  QTableView* grid = form->EventGrid;
  QScrollBar* bar = grid->verticalScrollBar();
  // Large jumps, as a drag of the scroll box makes them, alternate with single pages.
  const int jump = bar->maximum() / 97;
  int step = 0;
  for (auto _ : state) {
    int next = bar->value() + (step++ % 2 == 0 ? bar->pageStep() : jump);
    if (next > bar->maximum()) next = 0;
    bar->setValue(next);
    benchmark::DoNotOptimize(grid->viewport()->grab());
  }
}
BENCHMARK(BM_ScrollEventList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
