/*
 * Reads the command line in two independent scans. ParseArguments takes a bare file name and gives
 * up at "-f"; ParseOptions looks only at options and ignores bare names. Both start at index 1 and
 * accept an empty list.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "song/FileNames.h"

namespace zelbrin {

const char* const kHelpText =
    "Command line options  -?  or  -h\r\rPlease start the program without Command Line Options\r\n"
    "and read the HELP documentation, please see Menu 'Help'";

namespace {

std::string Trim(const std::string& s) {
  // Drops control characters as well as blanks. Without the unsigned cast, bytes above 127 could
  // be negative and be cut off too.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace

TCommLineArgs ParseArguments(const std::vector<std::string>& args) {
  TCommLineArgs result;
  const size_t n = args.empty() ? 0 : args.size() - 1;
  size_t i = 1;
  while (i <= n) {
    if (args[i] == "-f") {
      result.FileName.clear();
      return result;
    }
    std::string name = args[i];
    ++i;
    // An absolute path takes the rest of the line: the shell split it at its blanks.
    if (!name.empty() && name[0] == '/' && UpperAscii(FileExtension(name)) != ".EXE") {
      name += ' ';
      while (i <= n) {
        name += args[i] + ' ';
        ++i;
      }
    }
    // A later argument replaces an earlier one, unless an absolute path has already taken the
    // rest: "/music/My" and "Song.mid" give "/music/My Song.mid ", whose last blank Trim removes.
    result.FileName = name;
  }
  result.FileName = Trim(result.FileName);
  return result;
}

TCommLineOptions ParseOptions(const std::vector<std::string>& args) {
  TCommLineOptions result;
  bool fileSeen = false;
  std::string value;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-?" || a == "-h" || a == "--help") {
      result.Help = true;
    } else if (a == "-f" || a == "--karaoke-screen") {
      fileSeen = true;
      result.KaraokeScreen = a == "--karaoke-screen";
      // The value is only looked at, not skipped: the loop passes over it next, and without a
      // leading dash it matches no option.
      value = (i + 1 < args.size() && !args[i + 1].starts_with('-')) ? args[i + 1] : std::string();
    } else if (a == "--file" || a.starts_with("--file=")) {
      fileSeen = true;
      result.KaraokeScreen = false;
      const size_t eq = a.find('=');
      value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
    }
  }
  // Help wins over a file, and KaraokeScreen stays true only together with an accepted name. The
  // length check turns away a bare ".mid", which has 4 characters.
  if (result.Help || !fileSeen || value.size() <= 4 || !IsMidiFileName(value)) {
    result.KaraokeScreen = false;
    return result;
  }
  result.Args.FileName = value;
  return result;
}

}  // namespace zelbrin
