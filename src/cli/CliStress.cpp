// zelbrin-cli stress DIR [--report FILE]: the stress test without a window.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

void ShowProgress(size_t index, size_t count, uint32_t elapsedMs, bool terminal) {
  const std::string text = "Testing file " + std::to_string(index) + " of " + std::to_string(count - 1) +
                           "   -   Time (min/sec) = " + FormatMinSec(elapsedMs / 1000);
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
    if (i == 0 || run.ElapsedMs() - lastProgress >= kProgressEveryMs || i + 1 == count) {
      lastProgress = run.ElapsedMs();
      ShowProgress(i, count, lastProgress, terminal);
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

}  // namespace zelbrin::cli
