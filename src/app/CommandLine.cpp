/*
 * Reads the argument vector in two independent passes: ParseArguments takes plain words as a file
 * name, ParseOptions picks out the help and file options. The first pass gives up with an empty
 * name as soon as it meets "-f", so a caller can try its result first and fall back on the second.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace zelbrin {

const char* const kHelpText =
    "Command line options  -?  or  -h\r\rPlease start the program without Command Line Options\r\n"
    "and read the HELP documentation, please see Menu 'Help'";

namespace {

std::string Upper(std::string s) {
  // The unsigned char parameter keeps bytes above 127 from reaching toupper as negative values,
  // which it does not accept.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// From the last '.' of the last path component; empty when it has none.
std::string Extension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::string Trim(const std::string& s) {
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
    if (!name.empty() && name[0] == '/' && Upper(Extension(name)) != ".EXE") {
      // With the arguments "/a/My" and "Song.mid" this builds "/a/My Song.mid ", and the final
      // Trim drops the last blank.
      name += ' ';
      while (i <= n) {
        name += args[i] + ' ';
        ++i;
      }
    }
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
    } else if (a == "-f") {
      fileSeen = true;
      // A following word that starts with '-' is not taken as the file; the value becomes empty,
      // even after an earlier -f.
      value = (i + 1 < args.size() && !args[i + 1].starts_with('-')) ? args[i + 1] : std::string();
    } else if (a == "--file" || a.starts_with("--file=")) {
      fileSeen = true;
      const size_t eq = a.find('=');
      value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
    }
  }
  // More than 4 characters means a name before the extension: "a.mid" passes, ".mid" does not. It
  // also keeps size() - 4 from wrapping.
  if (result.Help || !fileSeen || value.size() <= 4) return result;
  const std::string tail = Upper(value.substr(value.size() - 4));
  if (tail == ".MID" || tail == ".KAR" || tail == ".RMI") result.Args.FileName = value;
  return result;
}

}  // namespace zelbrin
