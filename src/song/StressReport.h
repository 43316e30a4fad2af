#pragma once
// The stress test's report and its per-file load step, shared by the command-line tool and the
// stress-test window.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zelbrin {

class TSMF;

/// The lines of a stress-test report; saved as UTF-8 with byte order mark, every line ending in
/// CR LF (some lines hold CR LF themselves).
class TStressReport {
 public:
  TStressReport() = default;
  ~TStressReport();
  TStressReport(const TStressReport&) = delete;
  TStressReport& operator=(const TStressReport&) = delete;

  /// The opening lines: dashes (after the byte order mark), file count and folder, date and time,
  /// then one line for every folder that could not be searched.
  void Begin(size_t fileCount, const std::string& folder, const std::string& dateTime,
             const std::vector<std::string>& skippedFolders = {});
  /// The block of one tested file: its status line and the non-empty log lines indented by two
  /// blanks; nothing when the log is empty and the file was read. Texts that are not UTF-8 are
  /// converted from Windows-1252.
  void AddFile(int result, const std::string& path, const std::vector<std::string>& log);
  /// The closing dashes and the summary; returns the summary.
  std::string Finish(int exceptions, int64_t seconds);

  /// Creates the temporary report at path with the lines so far; every later line is appended
  /// to it as it is added, so that it shows the progress and survives a crash. False when the
  /// file cannot be created.
  bool StartTempFile(const std::string& path);
  /// Closes the temporary report and deletes it.
  void RemoveTempFile();

  const std::vector<std::string>& Lines() const { return lines_; }
  /// The whole report as it is saved.
  std::string Text() const;
  /// Writes Text() to a temporary file beside path and renames it to path, so that an old
  /// report is only ever replaced by a complete one; false when it could not be written.
  bool Save(const std::string& path) const;

 private:
  void Add(std::string line);

  std::vector<std::string> lines_;
  std::FILE* temp_ = nullptr;
  std::string tempPath_;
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

/// Loads one file for a stress run and returns the reader's result; it may add lines to LoadLog.
/// The command-line tool reads into a song, the window loads into its view.
using StressLoadFunction = std::function<int(const std::string& path)>;

/// Loads path through load as the main window does during a stress test: a missing file is logged
/// ("ERROR - File not found:  "), a name that is not a MIDI file name is shown as a message, both
/// giving -1 without calling load; otherwise load's result. An exception gives -1111 and sets
/// exceptionRaised. A file that could not be read and left no line in LoadLog gets one that says
/// why.
int StressLoadFile(const std::string& path, const StressLoadFunction& load, bool& exceptionRaised);
/// The same, reading into song.
int StressLoadFile(TSMF& song, const std::string& path, bool& exceptionRaised);

/// One step of a stress run: empties LoadLog, loads path (StressLoadFile) and appends the file's
/// block to report; returns the load's result. The command-line run, the window and the
/// benchmark all test files through this.
int StressTestFile(const std::string& path, const StressLoadFunction& load, TStressReport& report,
                   bool& exceptionRaised);
/// The same, reading into song.
int StressTestFile(TSMF& song, const std::string& path, TStressReport& report, bool& exceptionRaised);

/// A message box's text as one report line ("MessageBox:  " and the text, its line breaks
/// turned into two blanks).
std::string StressMessageLine(const std::string& text);

/// Why a file with a negative result could not be read, for a result the reader logs nothing for.
std::string StressFailureReason(int result, const std::string& path);

/// True when the name part of name has at least 5 characters and names a MIDI file
/// (IsMidiFileName).
bool IsAcceptedMidiFileName(const std::string& name);

}  // namespace zelbrin
