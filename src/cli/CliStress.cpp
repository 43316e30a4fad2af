// zelbrin-cli stress DIR [--report FILE]: the stress test without a window.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "cli/Commands.h"
#include "song/ReadWriteSMF.h"
#include "song/StressRun.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

// Ctrl-C plays the part of the window's stop button: the run ends after the current file and
// still writes its final report.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

constexpr uint32_t kProgressEveryMs = 200;

// One line that overwrites itself: files done of all, files per second, the folder being read.
void ShowProgress(size_t done, size_t count, uint32_t elapsedMs, const std::string& path) {
  const double perSecond = elapsedMs > 0 ? 1000.0 * static_cast<double>(done) / elapsedMs : 0.0;
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::fprintf(stderr, "\r  %zu / %zu files, %.0f files/s, %s  %s\033[K", done, count, perSecond,
               FormatMinSec(elapsedMs / 1000).c_str(), folder.c_str());
  std::fflush(stderr);
}

bool WriteText(const std::string& text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

int RunStress(const std::string& folder, const std::string& reportPath) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "zelbrin-cli: not a folder: %s\n", folder.c_str());
    return 2;
  }

  // The song first: its constructor clears the flag the run sets.
  auto song = std::make_unique<TSMF>();
  TStressRun run;
  // The report's place is checked before the run, not after it: the temporary report is
  // created beside it at once.
  const std::string tempPath = reportPath.empty() ? std::string() : reportPath + ".tmp";
  if (!reportPath.empty()) {
    struct stat target {};
    if (stat(reportPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      std::fprintf(stderr, "zelbrin-cli: the report %s is a folder\n", reportPath.c_str());
      return 2;
    }
    if (!run.StartTempFile(tempPath)) {
      std::fprintf(stderr, "zelbrin-cli: cannot write the report beside %s: %s\n", reportPath.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  std::signal(SIGINT, RequestStop);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  run.Begin(folder);
  for (const std::string& path : run.SkippedFolders())
    std::fprintf(stderr, "zelbrin-cli: folder skipped: %s\n", path.c_str());
  const auto load = [&song](const std::string& path) { return song->LoadSong(path); };
  const size_t count = run.Files().size();
  uint32_t lastProgress = 0;
  for (size_t i = 0; i < count; ++i) {
    // Nothing but the report and the summary when the output goes to a file or a pipe.
    if (terminal && (i == 0 || run.ElapsedMs() - lastProgress >= kProgressEveryMs || i + 1 == count)) {
      lastProgress = run.ElapsedMs();
      ShowProgress(i, count, lastProgress, run.Files()[i]);
    }
    run.TestFile(i, load);
    if (stopRequested) break;
  }
  if (terminal && count > 0) std::fputc('\n', stderr);

  const std::string summary = run.Finish();
  // Without a final report the temporary one is all there is: it stays.
  const bool written = reportPath.empty() ? WriteText(run.Report().Text(), stdout) : run.Save(reportPath);
  std::signal(SIGINT, SIG_DFL);

  std::string shown = summary;
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "\n");
  std::fprintf(stderr, "%s\n", shown.c_str());
  if (!written) {
    std::fprintf(stderr, "zelbrin-cli: cannot write the report %s%s\n",
                 reportPath.empty() ? "to standard output" : reportPath.c_str(),
                 reportPath.empty() ? "" : (" (the run so far is in " + tempPath + ")").c_str());
    return 2;
  }
  if (!reportPath.empty()) std::fprintf(stderr, "FileReport was saved as\n%s\n", reportPath.c_str());
  return 0;
}

void AddStressCommand(CLI::App& app, int& status) {
  auto paths = std::make_shared<std::pair<std::string, std::string>>();
  CLI::App* stress =
      app.add_subcommand("stress", "read every MIDI file below a folder and write the stress-test report");
  stress->add_option("DIR", paths->first, "the folder to read")->required();
  stress->add_option("--report", paths->second, "the report file (default: standard output)");
  stress->callback([paths, &status] { status = RunStress(paths->first, paths->second); });
}

}  // namespace zelbrin::cli
