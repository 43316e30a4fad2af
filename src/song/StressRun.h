#pragma once
// One stress run: the file search, the loop step and the report, shared by the command-line tool
// and the stress-test window, which add only their progress display, stop request and load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/Messages.h"
#include "song/StressReport.h"

namespace zelbrin {

class TStressRun {
 public:
  /// Starts the run: StressTestRunning is set and every message box shown until the run ends
  /// becomes a line of the current file's report block. Create the song before: its
  /// constructor clears StressTestRunning.
  TStressRun();
  /// Puts the message hook back, empties LoadLog and clears StressTestRunning.
  ~TStressRun();
  TStressRun(const TStressRun&) = delete;
  TStressRun& operator=(const TStressRun&) = delete;

  /// The temporary report at path, appended as the run goes; false when it cannot be created.
  bool StartTempFile(const std::string& path) { return report_.StartTempFile(path); }
  /// Searches folder for MIDI files and writes the report's opening lines.
  void Begin(const std::string& folder);

  const std::vector<std::string>& Files() const { return files_; }
  const std::vector<std::string>& SkippedFolders() const { return skipped_; }
  /// Tests Files()[index] through load and adds its block to the report; the load's result.
  int TestFile(size_t index, const StressLoadFunction& load);
  /// Milliseconds since the run started.
  uint32_t ElapsedMs() const;

  /// Closes the report with the summary, which it returns.
  std::string Finish();
  /// Saves the final report (atomically); on success the temporary report is removed, otherwise
  /// it stays as all there is of the run.
  bool Save(const std::string& path);
  const TStressReport& Report() const { return report_; }

 private:
  TStressReport report_;
  std::vector<std::string> files_;
  std::vector<std::string> skipped_;
  MessageHook savedHook_;
  uint32_t startTime_;
  int exceptions_ = 0;
};

}  // namespace zelbrin
