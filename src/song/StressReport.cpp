/*
 * Builds the report of a run that loads MIDI files one by one, and performs the guarded load of
 * each file. StressTestFile joins the two: it empties the global LoadLog, lets StressLoadFile call
 * the load function and hands the lines then in LoadLog to the report. Report lines pass through
 * Add, which keeps them in memory and also writes them to the temporary file while one is open.
 * The saved report is built from memory, not from that file. Begin must add the first line,
 * because it carries the byte order mark.
 */
#include "song/StressReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "song/FileNames.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/TextEncoding.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

const std::string kDashes(58, '-');
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

TStressReport::~TStressReport() {
  if (temp_ != nullptr) std::fclose(temp_);
}

void TStressReport::Add(std::string line) {
  if (temp_ != nullptr) {
    // One write per line; a failing disk leaves the temporary report as far as it got.
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), temp_);
    // Text() puts its own CR LF behind each stored line, so the pair added for the temporary file
    // comes off again; otherwise the saved report would have doubled breaks.
    line.resize(line.size() - 2);
  }
  lines_.push_back(std::move(line));
}

void TStressReport::Begin(size_t fileCount, const std::string& folder, const std::string& dateTime,
                          const std::vector<std::string>& skippedFolders) {
  Add(kByteOrderMark + kDashes);
  Add({});
  Add("Testing " + std::to_string(fileCount) + " MIDI Files in Path = " + ConvertToUTF8(folder));
  Add({});
  Add("FileReport created " + dateTime + " in Release Mode.");
  Add(kDashes);
  for (const std::string& skipped : skippedFolders)
    Add("Folder skipped (cannot be read):  " + ConvertToUTF8(skipped));
  Add({});
  Add({});
}

void TStressReport::AddFile(int result, const std::string& path, const std::vector<std::string>& log) {
  // A positive result with an empty log leaves no block either.
  if (log.empty() && result >= 0) return;
  Add(StressStatusLine(result, ConvertToUTF8(path)));
  for (const std::string& line : log) {
    if (!line.empty()) Add("  " + ConvertToUTF8(line));
  }
  Add({});
  // Moves the finished block out of the stdio buffer, so that a crash while the next file loads
  // cannot take it along.
  if (temp_ != nullptr) std::fflush(temp_);
}

std::string TStressReport::Finish(int exceptions, int64_t seconds) {
  const std::string summary = StressSummary(exceptions, seconds);
  Add("\r\n" + kDashes);
  if (!summary.empty()) Add(summary);
  return summary;
}

bool TStressReport::StartTempFile(const std::string& path) {
  // A second start closes and deletes the earlier temporary file; its lines are still in memory
  // and go into the new one.
  RemoveTempFile();
  temp_ = std::fopen(path.c_str(), "wb");
  if (temp_ == nullptr) return false;
  tempPath_ = path;
  const std::string text = Text();
  std::fwrite(text.data(), 1, text.size(), temp_);
  std::fflush(temp_);
  return true;
}

void TStressReport::RemoveTempFile() {
  if (temp_ == nullptr) return;
  std::fclose(temp_);
  temp_ = nullptr;
  std::remove(tempPath_.c_str());
  tempPath_.clear();
}

std::string TStressReport::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

bool TStressReport::Save(const std::string& path) const {
  // mkstemp fills in the six X in place. Staying in the target's folder keeps the rename within
  // one file system, where it replaces the old report in one step.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string text = Text();
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted call is repeated. A short write moves done by the bytes taken, and a result
    // of 0 or another error ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  // close is the left operand so that the descriptor is released even when an earlier step failed.
  ok = close(fd) == 0 && ok;
  if (ok) {
    // The mask can only be read by setting it, hence the second call. mkstemp gives access to the
    // owner alone; with a mask of 022 the report gets 0666 & ~022 = 0644, like an ordinary new
    // file.
    const mode_t mask = umask(0);
    umask(mask);
    ok = chmod(temp.c_str(), 0666 & ~mask) == 0;
  }
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

std::string StressStatusLine(int result, const std::string& path) {
  const std::string r = std::to_string(result);
  if (result == 0) return "LoadFile() successful:   " + path;
  // -1111 is negative too, so it must be picked out before the last line would call it a Bad
  // Error.
  if (result == kStressException) return "Exception on LoadFile():  " + r + ":  " + path;
  if (result > 0) return "Recoverable Error " + r + " on LoadFile():  " + path;
  return "Bad Error " + r + " on  LoadFile():  " + path;
}

std::string StressSummary(int exceptions, int64_t seconds) {
  return "Testing Files has finished now.\r\n" + std::to_string(exceptions) +
         " Files caused an Exception in LoadFile()\r\nTime (min/sec) = " + FormatMinSec(seconds);
}

std::string StressReportDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const char* locale = std::setlocale(LC_TIME, nullptr);
  // Without a chosen locale the C library's US-style date would stand in for "the system's"
  // format; the program's own German form is the better default.
  const bool plain = locale == nullptr || std::strcmp(locale, "C") == 0 ||
                     std::strcmp(locale, "POSIX") == 0 || std::strncmp(locale, "C.", 2) == 0;
  char text[128];
  // strftime returns 0 when the text does not fit into the buffer, whose content is then
  // undefined; the caller gets an empty string.
  if (std::strftime(text, sizeof text, plain ? "%d.%m.%Y %H:%M:%S" : "%x %X", &local) == 0) return "";
  return text;
}

bool IsAcceptedMidiFileName(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  // Characters, not bytes: a name is UTF-8 here.
  size_t characters = 0;
  // Continuation bytes (10xxxxxx) are not counted: "ü.mid" has 6 bytes but 5 characters and is
  // long enough, while ".mid" with 4 is not.
  for (const char c : part) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters >= 5 && IsMidiFileName(part);
}

int StressLoadFile(const std::string& path, const StressLoadFunction& load, bool& exceptionRaised) {
  exceptionRaised = false;
  // LoadLog may hold lines already, as this function does not empty it; only growth beyond this
  // size shows that a reason was logged.
  const size_t logged = LoadLog.size();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    LoadLog.push_back("ERROR - File not found:  " + path);
    return -1;
  }
  if (!IsAcceptedMidiFileName(path)) {
    ShowMessage("DEBUG Msg:  Load Error - File name not valid\r\n\r\n" + path);
    // A run that records message boxes has the reason in the log already.
    if (LoadLog.size() == logged) LoadLog.push_back("File Error:  not the name of a MIDI file");
    return -1;
  }
  // This value stands when load throws; being negative, it also gets a reason below if nothing was
  // logged.
  int result = kStressException;
  try {
    result = load(path);
  } catch (...) {
    exceptionRaised = true;
  }
  if (result < 0 && LoadLog.size() == logged) LoadLog.push_back(StressFailureReason(result, path));
  return result;
}

int StressLoadFile(TSMF& song, const std::string& path, bool& exceptionRaised) {
  return StressLoadFile(
      path, [&song](const std::string& name) { return song.LoadSong(name); }, exceptionRaised);
}

int StressTestFile(const std::string& path, const StressLoadFunction& load, TStressReport& report,
                   bool& exceptionRaised) {
  LoadLog.clear();
  const int result = StressLoadFile(path, load, exceptionRaised);
  report.AddFile(result, path, LoadLog);
  return result;
}

int StressTestFile(TSMF& song, const std::string& path, TStressReport& report, bool& exceptionRaised) {
  return StressTestFile(
      path, [&song](const std::string& name) { return song.LoadSong(name); }, report, exceptionRaised);
}

std::string StressMessageLine(const std::string& text) {
  std::string line = "MessageBox:  ";
  bool inBreak = false;
  for (const char c : text) {
    // A run of line-break characters gives one pair of blanks, so "a\r\n\r\nb" becomes "a  b".
    if (c == '\r' || c == '\n') {
      if (!inBreak) line += "  ";
      inBreak = true;
    } else {
      line += c;
      inBreak = false;
    }
  }
  return line;
}

std::string StressFailureReason(int result, const std::string& path) {
  switch (result) {
    case kSmfOpenFailed: {
      // The result code carries no errno, so the file is opened again to learn the cause; if that
      // succeeds now, the text names none. O_NONBLOCK keeps a pipe without a writer from holding
      // the run here.
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int error = fd < 0 ? errno : 0;
      if (fd >= 0) close(fd);
      return std::string("File Error:  the file could not be opened") +
             (error != 0 ? std::string(":  ") + std::strerror(error) : std::string());
    }
    case kSmfEmptyImage:
      return "File Error:  the file is empty (0 bytes)";
    case kSmfFormatRefused:
      return "File Error:  the MIDI file format is none of 0, 1 and 2";
    case kStressException:
      return "Exception while the file was loaded";
    default:
      return "File Error:  the file could not be read (result " + std::to_string(result) + ")";
  }
}

}  // namespace zelbrin
