// The stress run at scale: 20 000 small files, each leaving three diagnostic lines, tested with
// a temporary report as the command-line run and the window do it. Reports files per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/StressReport.h"
#include "support/BenchSongs.h"

namespace {

void BM_StressRun(benchmark::State& state) {
  const std::string& folder = zelbrin::test::StressBenchFolder();
  // Swaps in a hook that drops its text, so showing messages adds nothing to the time.
  zelbrin::SetMessageHook([](const std::string&) {});
  auto song = std::make_unique<zelbrin::TSMF>();
  size_t files = 0;
  size_t lines = 0;
  for (auto _ : state) {
    zelbrin::StressTestRunning = true;
    std::vector<std::string> list;
    // The search for files lies inside the timed loop and starts from an empty list each time, so
    // its cost counts towards files per second.
    zelbrin::FindFiles(list, folder, zelbrin::MidiFileExtensionList());
    zelbrin::TStressReport report;
    if (!report.StartTempFile(folder + "/report.tmp")) {
      state.SkipWithError("no temporary report");
      return;
    }
    report.Begin(list.size(), folder, "now");
    for (const std::string& path : list) {
      bool exception = false;
      // One song object serves every file in turn, across iterations too.
      zelbrin::StressTestFile(*song, path, report, exception);
    }
    report.Finish(0, 0);
    // The report is saved before its temporary file is removed.
    if (!report.Save(folder + "/report.txt")) state.SkipWithError("no final report");
    report.RemoveTempFile();
    // Files add up over the iterations, because the rate divides by the time of all of them: three
    // runs of 20 000 count 60 000. The line count is overwritten and describes the last run.
    files += list.size();
    lines = report.Lines().size();
  }
  zelbrin::StressTestRunning = false;
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
  state.counters["report_lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_StressRun)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
