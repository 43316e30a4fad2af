// zelbrin-cli write FILE OUT.mid: the song read from FILE, written again by the writer, with
// --apply as the player would play it.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "cli/Commands.h"
#include "cli/SongOptions.h"
#include "engine/AppliedChoices.h"
#include "song/LoadLog.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfWriter.h"

namespace zelbrin::cli {

namespace {

struct WriteOptions {
  std::string in;
  std::string out;
  bool apply = false;
  // Read only when apply is set. Otherwise the song is written as it was loaded.
  TrackChoices choices;
};

// Returns 0 once the copy is written and 2 for every refusal. The input, the output's identity,
// the load and the choices are all settled before the writer is called, so an earlier failure
// leaves an existing output file untouched.
int RunWrite(const WriteOptions& options) {
  const std::string& in = options.in;
  const std::string& out = options.out;
  struct stat source {};
  if (stat(in.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) {
    // When stat fails, source is still all zeros, so the folder test below is false and the saved
    // errno supplies the text.
    const int error = errno;
    std::fprintf(stderr, "zelbrin-cli: cannot read %s: %s\n", in.c_str(),
                 S_ISDIR(source.st_mode) ? "is a folder" : std::strerror(error));
    return 2;
  }
  // The same file under another name, a link included, would be replaced by its own copy.
  struct stat target {};
  if (stat(out.c_str(), &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    std::fprintf(stderr, "zelbrin-cli: %s is the file being read; choose another output\n", out.c_str());
    return 2;
  }

  auto song = std::make_unique<TSMF>();
  LoadLog.clear();
  // Raised for the load alone, and only after the song has been constructed.
  StressTestRunning = true;
  const int result = song->LoadSong(in);
  StressTestRunning = false;
  for (const std::string& line : LoadLog) std::fprintf(stderr, "  %s\n", line.c_str());
  LoadLog.clear();
  // The track count decides, not the reader's result: a song with a nonzero result but at least
  // one track is still written, and the result is shown in the last line.
  if (song->NumTracks == 0) {
    std::fprintf(stderr, "zelbrin-cli: %s: nothing to write (reader result %d)\n", in.c_str(), result);
    return 2;
  }
  if (options.apply) {
    if (!ApplyTrackChoices(*song, options.choices)) return 2;
    // Must follow ApplyTrackChoices, which stores the TempoPercent and AnySolo read here.
    ApplyPlaybackChoices(*song, TempoPercent.load(), AnySolo.load());
  }
  const int error = WriteSmfImageFile(*song, out);
  if (error != 0) {
    std::fprintf(stderr, "zelbrin-cli: cannot write %s: %s\n", out.c_str(), std::strerror(error));
    return 2;
  }
  std::fprintf(stderr, "%s written: %u tracks (reader result %d)\n", out.c_str(), song->NumTracks, result);
  return 0;
}

}  // namespace

void AddWriteCommand(CLI::App& app, int& status) {
  // The parser fills these fields and runs the callback after this function has returned, so the
  // callback's shared pointer keeps them alive. status is held by reference and must outlive the
  // parse.
  auto options = std::make_shared<WriteOptions>();
  CLI::App* write = app.add_subcommand(
      "write", "read a MIDI file and write the song again as a clean standard file that keeps all it holds");
  write->add_option("FILE", options->in, "the file to read")->required();
  write->add_option("OUT", options->out, "the .mid file to write")->required();
  CLI::Option* apply = write->add_flag("--apply", options->apply,
                                       "put the transposition, tempo, mutes and solos below into the copy");
  AddTrackChoiceOptions(*write, options->choices);
  // Without --apply they would be taken and silently not used.
  for (const char* name : {"--transpose", "--tempo", "--mute", "--solo"})
    write->get_option(name)->needs(apply);
  write->callback([options, &status] { status = RunWrite(*options); });
}

}  // namespace zelbrin::cli
