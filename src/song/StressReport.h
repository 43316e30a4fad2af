#pragma once
// The stress test's report and its per-file load step, shared by the command-line tool and the
// stress-test window.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

class TSMF;

/// The lines of a stress-test report; saved as UTF-8 with byte order mark, every line ending in
/// CR LF (some lines hold CR LF themselves).
class TStressReport {
 public:
  /// The opening lines: dashes (after the byte order mark), file count and folder, date and time.
  void Begin(size_t fileCount, const std::string& folder, const std::string& dateTime);
  /// The block of one tested file: its status line and the non-empty log lines indented by two
  /// blanks; nothing when the log is empty.
  void AddFile(int result, const std::string& path, const std::vector<std::string>& log);
  /// The closing dashes and the summary; returns the summary.
  std::string Finish(int exceptions, int64_t seconds);

  const std::vector<std::string>& Lines() const { return lines_; }
  /// The whole report as it is saved.
  std::string Text() const;
  /// Writes Text() to path, replacing any old file; false when it could not be written.
  bool Save(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
};

/// The status line of one file's block, by the load's result.
std::string StressStatusLine(int result, const std::string& path);
/// The summary: exception count and the run's time.
std::string StressSummary(int exceptions, int64_t seconds);
/// The current date and time: the system's short date and long time format when a locale for
/// times is set, otherwise day.month.year hours:minutes:seconds.
std::string StressReportDateTime();

/// Result of a load that raised an exception.
constexpr int kStressException = -1111;

/// Loads path into song as the main window does during a stress test: a missing file is logged
/// ("ERROR - File not found:  "), a name that is not a MIDI file name is shown as a message, both
/// giving -1; otherwise the reader's result. An exception gives -1111 and sets exceptionRaised.
int StressLoadFile(TSMF& song, const std::string& path, bool& exceptionRaised);

/// True when the name part of name has at least 5 characters and its extension is .mid, .kar or
/// .rmi in any letter case.
bool IsAcceptedMidiFileName(const std::string& name);

}  // namespace zelbrin
