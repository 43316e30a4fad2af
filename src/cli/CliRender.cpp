// zelbrin-cli render: plays a MIDI file through the built-in synth faster than real time into a
// WAV file, by the same scheduler rules as play.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/SongFileCheck.h"
#include "cli/SongOptions.h"
#include "engine/SongRender.h"
#include "platform/BuiltInSynth.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

// Handed to RenderSong, which runs in the foreground, as the request to stop early.
std::atomic<bool> cancelled{false};
// Keeps which signal came, for the exit status; 0 while none did.
volatile std::sig_atomic_t stopSignal = 0;

// Does no more than set the two flags, since little else may be done in a signal handler.
// Printing, closing the port and choosing the exit status are left to RunRender after RenderSong
// returns.
void OnStop(int signal) {
  stopSignal = signal;
  cancelled.store(true, std::memory_order_relaxed);
}

struct RenderOptions {
  std::string file;
  std::string out;
  TrackChoices tracks;
  std::string soundFont;
  int rate = 44100;
};

// Compares device and inode, not the path text, so a relative path, a symbolic link or a hard link
// to the same file is recognised. When either path cannot be examined, as with an output that does
// not exist yet, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void ShowBar(int64_t renderedMs, uint32_t totalMs) {
  constexpr int kWidth = 30;
  // Capped at 1 because the rendered time can pass the song's length, which would make the count
  // of dots below negative. A song of length 0 shows a full bar and avoids the division. At 45000
  // of 180000 ms the part is 0.25: 7 of 30 marks and 25%.
  const double part = totalMs > 0 ? std::min(1.0, static_cast<double>(renderedMs) / totalMs) : 1.0;
  const int filled = static_cast<int>(part * kWidth);
  std::fprintf(stderr, "\r  [%s%s] %3d%%  %s / %s ", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), static_cast<int>(part * 100),
               FormatMinSec(renderedMs / 1000).c_str(), FormatMinSec(totalMs / 1000).c_str());
  std::fflush(stderr);
}

}  // namespace

// Returns 0 when the file was written, 1 when rendering failed, 2 when it could not start, and 128
// plus the signal number when it was stopped, so Ctrl-C (SIGINT, 2) gives 130.
int RunRender(const RenderOptions& options) {
  if (!CheckSongFile(options.file)) return 2;
  // Must come before anything opens the output for writing, or the song would be lost before it is
  // read.
  if (SameFile(options.file, options.out)) {
    std::fprintf(stderr, "zelbrin-cli: render would overwrite its own MIDI file \"%s\"\n",
                 options.file.c_str());
    return 2;
  }

  auto song = std::make_unique<TSMF>();
  const int32_t result = song->LoadSong(options.file);
  // Only a negative reader result ends the command; a positive one is reported and the song is
  // rendered as far as it was read.
  if (result < 0) {
    std::fprintf(stderr, "zelbrin-cli: \"%s\" cannot be rendered: reader result %d\n", options.file.c_str(),
                 result);
    return 2;
  }
  if (result > 0) std::fprintf(stderr, "Read with recoverable problems (result %d)\n", result);
  if (!ApplyTrackChoices(*song, options.tracks)) return 2;

  BuiltInSynthOptions synthOptions;
  // No audio device is used: the synth's sound goes to the file at the chosen rate, not to a
  // loudspeaker.
  synthOptions.audio = false;
  synthOptions.sampleRate = options.rate;
  if (!options.soundFont.empty()) synthOptions.soundFonts = {options.soundFont};
  BuiltInSynthSystem synth(synthOptions);
  MidiHandle port = 0;
  // A nonzero code means failure. On success port holds the handle that RenderSong plays to and
  // that OutClose needs below.
  if (const uint32_t code = synth.OutOpen(port, 0)) {
    std::fprintf(stderr, "zelbrin-cli: the built-in synth could not be opened (result code %u)\n  %s\n", code,
                 synth.OutOpenError(0).c_str());
    return 2;
  }
  std::fprintf(stderr, "Sound font: %s\n", synth.SoundFont().c_str());

  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  // The bar redraws its line with a carriage return, which would only clutter a log, so it is left
  // out when stderr is not a terminal.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  const uint32_t total = song->TotalTime;
  // The shared pointer is set for the time of the render and cleared before this function's song
  // is freed, so it is not left dangling.
  CurrentSong.store(song.get());
  const auto started = std::chrono::steady_clock::now();
  const RenderResult rendered = RenderSong(
      *song, synth, port, options.out,
      [&](int64_t ms) {
        if (terminal) ShowBar(ms, total);
      },
      &cancelled);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  CurrentSong.store(nullptr);
  synth.OutClose(port);
  if (terminal) std::fputc('\n', stderr);
  // Checked before rendered.ok, so that a stop by the user is reported by its signal and not as a
  // failed render.
  if (stopSignal != 0) return 128 + stopSignal;
  if (!rendered.ok) {
    std::fprintf(stderr, "zelbrin-cli: render failed: %s\n", rendered.error.c_str());
    return 1;
  }
  // The speed is song time over wall time: 180000 ms rendered in 3 s is shown as 60x. A measured
  // time of 0 gives 0x instead of a division by zero.
  const double songSeconds = static_cast<double>(rendered.playMs) / 1000.0;
  std::fprintf(stderr, "Wrote %s: %s, %d Hz, 16-bit stereo, %.0fx real time\n", options.out.c_str(),
               FormatMinSec(rendered.playMs / 1000).c_str(), options.rate,
               seconds > 0 ? songSeconds / seconds : 0.0);
  return 0;
}

// The callback owns a share of the options, as the parser fills them and runs it after this
// function has returned. The rate is limited to the two listed values, so RunRender does not check
// it again.
void AddRenderCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render", "play a MIDI file through the built-in synth into a WAV file, faster than real time");
  render->add_option("FILE", options->file, "the .mid, .kar or .rmi file")->required();
  render->add_option("OUT", options->out, "the WAV file to write")->required();
  AddTrackChoiceOptions(*render, options->tracks);
  render->add_option("--soundfont", options->soundFont, "sound font (default: as the player finds one)");
  render->add_option("--rate", options->rate, "sample rate, 44100 or 48000")
      ->check(CLI::IsMember({44100, 48000}));
  render->callback([options, &status] { status = RunRender(*options); });
}

}  // namespace zelbrin::cli
