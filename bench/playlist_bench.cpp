// The playlist window on a party's list of 100 000 songs: opening it (a painted first page),
// taking the first entry out, which moves every row below it, and searching it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/PlaylistModel.h"
#include "app/PlaylistWin.h"
#include "support/BenchSongs.h"

namespace {

// From the menu entry to a painted first page.
void BM_OpenPlaylistWindow(benchmark::State& state) {
  zelbrin::PlaylistModel list;
  list.SetEntries(zelbrin::test::BenchPlaylist(state.range(0)));
  std::string folder;
  for (auto _ : state) {
    std::unique_ptr<zelbrin::TPlaylistForm> form(zelbrin::ShowPlaylistWindow(list, folder, "Playliste"));
    benchmark::DoNotOptimize(form->grab());
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenPlaylistWindow)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();

// "löschen" on the first row of the open window, repainted.
void BM_DeleteFirstEntry(benchmark::State& state) {
  zelbrin::PlaylistModel list;
  const std::vector<std::string> paths = zelbrin::test::BenchPlaylist(state.range(0));
  list.SetEntries(paths);
  std::string folder;
  std::unique_ptr<zelbrin::TPlaylistForm> form(zelbrin::ShowPlaylistWindow(list, folder, "Playliste"));
  for (auto _ : state) {
    if (list.Empty()) {
      state.PauseTiming();
      list.SetEntries(paths);
      state.ResumeTiming();
    }
    form->PlaylistGridSelectCell(1);
    form->PMdeleteClick();
    benchmark::DoNotOptimize(form->grab());
  }
}
BENCHMARK(BM_DeleteFirstEntry)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the search field over a list whose titles are known: the grid filtered and
// repainted. The first search after a change of the list also makes the search texts.
void BM_SearchKeystroke(benchmark::State& state) {
  zelbrin::PlaylistModel list;
  const std::vector<std::string> paths = zelbrin::test::BenchPlaylist(state.range(0));
  std::vector<zelbrin::PlaylistEntryInfo> infos(paths.size());
  for (size_t i = 0; i < infos.size(); ++i)
    infos[i] = {"Song title number " + std::to_string(i), "Artist " + std::to_string(i % 997), true};
  list.SetEntries(paths, infos);
  std::string folder;
  std::unique_ptr<zelbrin::TPlaylistForm> form(zelbrin::ShowPlaylistWindow(list, folder, "Playliste"));
  const bool firstSearch = state.range(1) != 0;
  const char* const texts[] = {"artist 99", "number 123"};
  int k = 0;
  for (auto _ : state) {
    if (firstSearch) {
      // Without a search the reset filters nothing, so the timed keystroke makes the texts.
      state.PauseTiming();
      form->SetSearchText(QString());
      list.SetEntries(paths, infos);
      state.ResumeTiming();
    }
    form->SetSearchText(QString::fromLatin1(texts[k++ % 2]));
    benchmark::DoNotOptimize(form->grab());
  }
}
BENCHMARK(BM_SearchKeystroke)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->ArgNames({"entries", "first"})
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
