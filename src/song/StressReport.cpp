#include "song/StressReport.h"

#include <sys/stat.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

const std::string kDashes(58, '-');
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void TStressReport::Begin(size_t fileCount, const std::string& folder, const std::string& dateTime) {
  lines_.push_back(kByteOrderMark + kDashes);
  lines_.emplace_back();
  lines_.push_back("Testing " + std::to_string(fileCount) + " MIDI Files in Path = " + folder);
  lines_.emplace_back();
  lines_.push_back("FileReport created " + dateTime + " in Release Mode.");
  lines_.push_back(kDashes);
  lines_.emplace_back();
  lines_.emplace_back();
}

void TStressReport::AddFile(int result, const std::string& path, const std::vector<std::string>& log) {
  if (log.empty()) return;
  lines_.push_back(StressStatusLine(result, path));
  for (const std::string& line : log) {
    if (!line.empty()) lines_.push_back("  " + line);
  }
  lines_.emplace_back();
}

std::string TStressReport::Finish(int exceptions, int64_t seconds) {
  const std::string summary = StressSummary(exceptions, seconds);
  lines_.push_back("\r\n" + kDashes);
  if (!summary.empty()) lines_.push_back(summary);
  return summary;
}

std::string TStressReport::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

bool TStressReport::Save(const std::string& path) const {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string text = Text();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

std::string StressStatusLine(int result, const std::string& path) {
  const std::string r = std::to_string(result);
  if (result == 0) return "LoadFile() successful:   " + path;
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
  if (std::strftime(text, sizeof text, plain ? "%d.%m.%Y %H:%M:%S" : "%x %X", &local) == 0) return "";
  return text;
}

bool IsAcceptedMidiFileName(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  // Characters, not bytes: a name is UTF-8 here.
  size_t characters = 0;
  for (const char c : part) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters < 5) return false;
  const size_t dot = part.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = UpperCase(part.substr(dot));
  return extension == ".MID" || extension == ".KAR" || extension == ".RMI";
}

int StressLoadFile(TSMF& song, const std::string& path, bool& exceptionRaised) {
  exceptionRaised = false;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    LoadLog.push_back("ERROR - File not found:  " + path);
    return -1;
  }
  if (!IsAcceptedMidiFileName(path)) {
    ShowMessage("DEBUG Msg:  Load Error - File name not valid\r\n\r\n" + path);
    return -1;
  }
  try {
    return song.LoadSong(path);
  } catch (...) {
    exceptionRaised = true;
  }
  return kStressException;
}

}  // namespace zelbrin
