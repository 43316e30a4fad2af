// zelbrin-cli stress DIR [--report FILE]: the stress test without a window.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

  // The report's place is checked before the run, not after it: the temporary report is
  // created beside it at once.
  TStressReport report;
  const std::string tempPath = reportPath.empty() ? std::string() : reportPath + ".tmp";
  if (!reportPath.empty()) {
    struct stat target {};
    if (stat(reportPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      std::fprintf(stderr, "zelbrin-cli: the report %s is a folder\n", reportPath.c_str());
      return 2;
    }
    if (!report.StartTempFile(tempPath)) {
      std::fprintf(stderr, "zelbrin-cli: cannot write the report beside %s: %s\n", reportPath.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  std::signal(SIGINT, RequestStop);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  auto song = std::make_unique<TSMF>();
  StressTestRunning = true;
  const uint32_t startTime = timeGetTime();

  std::vector<std::string> files;
  std::vector<std::string> skipped;
  FindFiles(files, folder, ".mid.kar.rmi", &skipped);
  report.Begin(files.size(), folder, StressReportDateTime(), skipped);
  for (const std::string& path : skipped)
    std::fprintf(stderr, "zelbrin-cli: folder skipped: %s\n", path.c_str());
  int exceptions = 0;
  uint32_t lastProgress = startTime - kProgressEveryMs;
  for (size_t i = 0; i < files.size(); ++i) {
    if (timeGetTime() - lastProgress >= kProgressEveryMs || i + 1 == files.size()) {
      lastProgress = timeGetTime();
      ShowProgress(i, files.size(), startTime, terminal);
    }
    bool exceptionRaised = false;
    StressTestFile(*song, files[i], report, exceptionRaised);
    if (exceptionRaised) ++exceptions;
    if (stopRequested) break;
  }
  if (terminal && !files.empty()) std::fputc('\n', stderr);

  const std::string summary = report.Finish(exceptions, (timeGetTime() - startTime) / 1000);
  bool written;
  if (reportPath.empty()) {
    written = WriteText(report.Text(), stdout);
  } else {
    written = report.Save(reportPath);
    // Without a final report the temporary one is all there is: it stays.
    if (written) report.RemoveTempFile();
  }
  LoadLog.clear();
  StressTestRunning = false;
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

}  // namespace zelbrin::cli
