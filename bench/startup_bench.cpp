// From the program's start to its main window shown, with a saved playlist of 0, 1 000 and
// 100 000 entries, titles and artists kept: the list must not make a party's host wait at the
// start.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Settings.h"
#include "platform/VirtualMidi.h"
#include "support/BenchSongs.h"

namespace {

void BM_StartToWindowShown(benchmark::State& state) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Zelbrin.ini");
  // Every entry with the title and artist a karaoke list keeps: the file as it is after a party.
  const std::vector<std::string> paths = zelbrin::test::BenchPlaylist(state.range(0));
  std::vector<zelbrin::PlaylistEntryInfo> infos(paths.size());
  for (size_t i = 0; i < infos.size(); ++i)
    infos[i] = {"Song title number " + std::to_string(i), "Some Artist " + std::to_string(i % 997), true};
  if (!zelbrin::SavePlaylist(ini, paths, &infos)) {
    state.SkipWithError("settings file not written");
    return;
  }
  for (auto _ : state) {
    auto ports = std::make_unique<zelbrin::VirtualMidiSystem>();
    ports->AddOutput("Out A");
    zelbrin::TMainFormSetup setup;
    setup.System = std::move(ports);
    setup.SettingsPath = ini;
    setup.Arguments = {"/usr/bin/zelbrin"};
    auto form = std::make_unique<zelbrin::TMainForm>(std::move(setup));
    form->show();
    // The turn of the event loop that paints the shown window.
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.get());
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartToWindowShown)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
