// zelbrin-cli stress DIR [--report FILE]: the stress test without a window.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/MsClock.h"
#include "song/FindFiles.h"
#include "song/LoadLog.h"
#include "song/ReadWriteSMF.h"
#include "song/StressReport.h"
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

void ShowProgress(size_t index, size_t count, uint32_t startTime, bool terminal) {
  const std::string text = "Testing file " + std::to_string(index) + " of " + std::to_string(count - 1) +
                           "   -   Time (min/sec) = " + FormatMinSec((timeGetTime() - startTime) / 1000);
  if (terminal) {
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

bool WriteText(const std::string& text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

int RunStress(int argc, char** argv) {
  std::string folder;
  std::string reportPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--report" && i + 1 < argc) {
      reportPath = argv[++i];
    } else if (folder.empty() && arg.rfind("--", 0) != 0) {
      folder = arg;
    } else {
      PrintUsage();
      return 2;
    }
  }
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (!folder.empty()) std::fprintf(stderr, "zelbrin-cli: not a folder: %s\n", folder.c_str());
    PrintUsage();
    return 2;
  }

  std::signal(SIGINT, RequestStop);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const std::string tempPath = reportPath.empty() ? std::string() : reportPath + ".tmp";
  auto song = std::make_unique<TSMF>();
  StressTestRunning = true;
  const uint32_t startTime = timeGetTime();

  std::vector<std::string> files;
  FindFiles(files, folder, ".mid.kar.rmi");
  TStressReport report;
  report.Begin(files.size(), folder, StressReportDateTime());
  int exceptions = 0;
  uint32_t lastProgress = startTime - kProgressEveryMs;
  for (size_t i = 0; i < files.size(); ++i) {
    if (timeGetTime() - lastProgress >= kProgressEveryMs || i + 1 == files.size()) {
      lastProgress = timeGetTime();
      ShowProgress(i, files.size(), startTime, terminal);
    }
    LoadLog.clear();
    bool exceptionRaised = false;
    const int result = StressLoadFile(*song, files[i], exceptionRaised);
    if (exceptionRaised) ++exceptions;
    report.AddFile(result, files[i], LoadLog);
    // After every file, so that a crash still leaves the progress on disk.
    if (!tempPath.empty()) report.Save(tempPath);
    if (stopRequested) break;
  }
  if (terminal && !files.empty()) std::fputc('\n', stderr);

  const std::string summary = report.Finish(exceptions, (timeGetTime() - startTime) / 1000);
  bool written;
  if (reportPath.empty()) {
    written = WriteText(report.Text(), stdout);
  } else {
    written = report.Save(reportPath);
    std::remove(tempPath.c_str());
  }
  LoadLog.clear();
  StressTestRunning = false;
  std::signal(SIGINT, SIG_DFL);

  std::string shown = summary;
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "\n");
  std::fprintf(stderr, "%s\n", shown.c_str());
  if (!written) {
    std::fprintf(stderr, "zelbrin-cli: cannot write the report %s\n",
                 reportPath.empty() ? "to standard output" : reportPath.c_str());
    return 2;
  }
  if (!reportPath.empty()) std::fprintf(stderr, "FileReport was saved as\n%s\n", reportPath.c_str());
  return 0;
}

}  // namespace zelbrin::cli
