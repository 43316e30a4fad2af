// The stress run at scale: 20 000 small files, each leaving three diagnostic lines, tested with
// a temporary report as the command-line run and the window do it. Reports files per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "song/FindFiles.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/StressReport.h"
#include "support/SmfBuilder.h"

namespace {

constexpr int kFiles = 20000;

// A small file whose reading logs three lines: two unknown meta events and a stray data byte.
zelbrin::test::Bytes SmallFile() {
  zelbrin::test::TrackBuilder track;
  track.TrackName(0, "Klein")
      .Meta(0, 0x4B, zelbrin::test::Bytes{1, 2})
      .Meta(0, 0x4C, zelbrin::test::Bytes{3})
      .Raw({0x00, 0x40})
      .NoteOn(0, 0, 60, 100)
      .NoteOff(96, 0, 60)
      .EndOfTrack();
  return zelbrin::test::SmfBuilder(1, 96).AddTrack(track).Build();
}

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string dir = zelbrin::test::MakeTempDir();
    const zelbrin::test::Bytes bytes = SmallFile();
    for (int i = 0; i < kFiles; ++i) {
      const std::string sub = dir + "/" + std::to_string(i / 1000);
      std::filesystem::create_directories(sub);
      FILE* f = std::fopen((sub + "/song" + std::to_string(i) + ".mid").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return dir;
  }();
  return folder;
}

void BM_StressRun(benchmark::State& state) {
  const std::string& folder = Folder();
  zelbrin::SetMessageHook([](const std::string&) {});
  auto song = std::make_unique<zelbrin::TSMF>();
  size_t files = 0;
  size_t lines = 0;
  for (auto _ : state) {
    zelbrin::StressTestRunning = true;
    std::vector<std::string> list;
    zelbrin::FindFiles(list, folder, ".mid.kar.rmi");
    zelbrin::TStressReport report;
    if (!report.StartTempFile(folder + "/report.tmp")) {
      state.SkipWithError("no temporary report");
      return;
    }
    report.Begin(list.size(), folder, "now");
    for (const std::string& path : list) {
      bool exception = false;
      zelbrin::StressTestFile(*song, path, report, exception);
    }
    report.Finish(0, 0);
    if (!report.Save(folder + "/report.txt")) state.SkipWithError("no final report");
    report.RemoveTempFile();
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
