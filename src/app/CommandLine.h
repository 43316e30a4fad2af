#pragma once
// Reading the command line: a file to play, or the request for the help text.
#include <string>
#include <vector>

namespace zelbrin {

struct TCommLineArgs {
  std::string FileName;  // empty: none
};

/// The argument scan. args[0] is the program and never a file; a path that the shell split at its
/// blanks is joined again from the first argument that is an absolute path; otherwise the last
/// argument counts. "-f" leaves the file to ParseOptions.
TCommLineArgs ParseArguments(const std::vector<std::string>& args);

struct TCommLineOptions {
  bool Help = false;  // -?, -h or --help: show HelpText and end
  bool KaraokeScreen = false;  // --karaoke-screen FILE: FILE opens straight into the lyrics screen
  TCommLineArgs Args;
};

/// The option reader: -f FILE / --file=FILE (a MIDI file name, IsMidiFileName, longer than 4
/// characters), --karaoke-screen FILE (the same, shown on the lyrics screen), -?, -h, --help. The
/// last occurrence of an option counts.
TCommLineOptions ParseOptions(const std::vector<std::string>& args);

/// The help text for -?, -h and --help.
extern const char* const kHelpText;

}  // namespace zelbrin
