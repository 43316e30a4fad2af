// zelbrin-cli render: plays a MIDI file, or every one of a folder, through the built-in synth
// faster than real time into sound files, by the same scheduler rules as play.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/SongFileCheck.h"
#include "cli/SongOptions.h"
#include "engine/MixerSettings.h"
#include "engine/OutgoingMix.h"
#include "engine/SongRender.h"
#include "platform/BuiltInSynth.h"
#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

namespace fs = std::filesystem;

// Exit statuses, as --help, the README and the manual page give them.
constexpr int kRendered = 0;
constexpr int kRenderFailed = 1;  // a render that had started failed, or a song of a folder
constexpr int kRefused = 2;       // what could be known before the start: nothing was rendered

// A stop is kept twice: cancelled is what the render and the folder loop poll, stopSignal
// remembers which signal came, for the exit status.
std::atomic<bool> cancelled{false};
volatile std::sig_atomic_t stopSignal = 0;

// Runs as a signal handler and may interrupt the program at almost any point, so it only stores
// two values; printing or freeing memory here could deadlock. Relaxed order is enough, because the
// flag announces no other data.
void OnStop(int signal) {
  stopSignal = signal;
  cancelled.store(true, std::memory_order_relaxed);
}

// What the command line gave. An empty format means that OUT's extension decides, which works for
// a single file only. Renderer refers to this object instead of copying it.
struct RenderOptions {
  std::string file;
  std::string out;
  std::string format;
  TrackChoices tracks;
  SoundChoices sound;
  int rate = 0;  // 0: the format's own, 48000 for Opus and 44100 for the others
};

// Compares device and inode, so another spelling of the path, a symbolic link or a hard link still
// counts as the same file. If either path does not exist, as with a sound file yet to be written,
// the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "out/a.wav" gives "out" and "a.wav" gives ".". For "/a.wav" the slash is at position 0, where
// the part before it would be empty, so the root is named outright.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What can be known about OUT before a render starts; false with a message.
bool CheckTarget(const std::string& out, const std::string& song) {
  // Tested before the parent folder: for a folder as OUT, the tests below would look at the folder
  // above it and might pass.
  if (IsFolder(out)) {
    std::fprintf(stderr, "zelbrin-cli: %s is a folder; name the sound file to write\n", out.c_str());
    return false;
  }
  const std::string folder = FolderOf(out);
  // This also fails when the folder does not exist; errno tells the two cases apart in the
  // message.
  if (access(folder.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "zelbrin-cli: cannot write in %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  if (SameFile(song, out)) {
    std::fprintf(stderr, "zelbrin-cli: render would overwrite its own MIDI file \"%s\"\n", song.c_str());
    return false;
  }
  return true;
}

// Draws over its own line by starting with a carriage return and ending without a line break. With
// 30000 of 120000 ms, part is 0.25, which gives 7 marks (7.5 cut down), 23 dots and 25%. A total
// of 0 counts as complete to avoid dividing by it, and the cap at 1.0 keeps the number of dots
// from going below 0 once the time runs past the total.
void ShowBar(const std::string& prefix, int64_t renderedMs, uint32_t totalMs) {
  constexpr int kWidth = 30;
  const double part = totalMs > 0 ? std::min(1.0, static_cast<double>(renderedMs) / totalMs) : 1.0;
  const int filled = static_cast<int>(part * kWidth);
  std::fprintf(stderr, "\r%s  [%s%s] %3d%%  %s / %s ", prefix.c_str(),
               std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), static_cast<int>(part * 100),
               FormatMinSec(renderedMs / 1000).c_str(), FormatMinSec(totalMs / 1000).c_str());
  std::fflush(stderr);
}

// One synth for a whole run: the sound font loads once.
class Renderer {
 public:
  Renderer(const RenderOptions& options, AudioFormat format) : options(options), format(format) {}

  /// Opens the synth; false with a message.
  bool Open(int rate) {
    // No audio output is opened: the synth only computes samples, at the rate of the sound file.
    BuiltInSynthOptions synthOptions;
    synthOptions.audio = false;
    synthOptions.sampleRate = rate;
    ApplySoundChoices(options.sound, synthOptions);
    synth = std::make_unique<BuiltInSynthSystem>(synthOptions);
    // A result other than 0 is an error code. It returns before open is set, so the destructor
    // does not close a port that was not opened.
    if (const uint32_t code = synth->OutOpen(port, 0)) {
      std::fprintf(stderr, "zelbrin-cli: the built-in synth could not be opened (result code %u)\n  %s\n",
                   code, synth->OutOpenError(0).c_str());
      return false;
    }
    open = true;
    std::fprintf(stderr, "Sound font: %s\n", synth->SoundFont().c_str());
    return true;
  }
  // Closes only what is open: Render clears the flag while it swaps ports, so a failed second
  // opening is not followed by another close here.
  ~Renderer() {
    if (open) synth->OutClose(port);
  }

  /// Reads and renders one song into out; one of the exit statuses. prefix opens the progress line.
  int Render(const std::string& file, const std::string& out, const std::string& prefix, bool terminal) {
    // First come the tests that can refuse the song, while the port is still untouched; then the
    // port is renewed, the sound set up and the song rendered. What fails before the port gives
    // kRefused, what fails from there on kRenderFailed.
    auto song = std::make_unique<TSMF>();
    const int32_t result = song->LoadSong(file);
    // A song without tracks is refused even when the reader reports success, as there would be
    // nothing to play.
    if (result < 0 || song->NumTracks == 0) {
      std::fprintf(stderr, "zelbrin-cli: \"%s\" cannot be rendered: reader result %d\n", file.c_str(),
                   result);
      return kRefused;
    }
    if (result > 0)
      std::fprintf(stderr, "%s: read with recoverable problems (result %d)\n", file.c_str(), result);
    if (!ApplyTrackChoices(*song, options.tracks)) return kRefused;
    // The length of the sound depends on the tempo setting as well as on the song, and the limit
    // on format and rate. An empty text means that it fits.
    const std::string tooLong =
        RenderTooLong(*song, format, static_cast<uint32_t>(synth->SampleRate()), TempoPercent.load());
    if (!tooLong.empty()) {
      std::fprintf(stderr, "zelbrin-cli: %s: %s\n", file.c_str(), tooLong.c_str());
      return kRefused;
    }
    // A fresh port for each song, so that nothing of the last one rings on into it.
    if (rendered++ > 0) {
      // The first song to get here uses the port that Open prepared. Refused songs returned above
      // and were not counted, so they cause no reopening.
      synth->OutClose(port);
      open = false;
      if (synth->OutOpen(port, 0) != 0) {
        std::fprintf(stderr, "zelbrin-cli: the built-in synth could not be opened again\n");
        return kRenderFailed;
      }
      open = true;
    }
    // Has to follow the reopening: settings sent to the old port would not reach the new one.
    SetUpSound(*song);
    const uint32_t total = song->TotalTime;
    // The global pointer refers to a song that this method owns. It is set back to null right
    // after the render, before the song is freed on return.
    CurrentSong.store(song.get());
    const auto started = std::chrono::steady_clock::now();
    const RenderResult done = RenderSong(
        *song, *synth, port, out, format,
        [&](int64_t ms) {
          if (terminal) ShowBar(prefix, ms, total);
        },
        &cancelled);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    CurrentSong.store(nullptr);
    // The progress bar left the cursor on its line; this lets the next message start on a new one.
    if (terminal) std::fputc('\n', stderr);
    // Asked before done.ok, so that a stop by signal is not reported as a failed render. RunRender
    // replaces this status with the one for the signal.
    if (cancelled.load()) return kRenderFailed;
    if (!done.ok) {
      std::fprintf(stderr, "zelbrin-cli: render of %s failed: %s\n", file.c_str(), done.error.c_str());
      return kRenderFailed;
    }
    // 5512500 frames at 44100 Hz are 125 s of sound. If playMs is 120000, 5.0 s of that are the
    // tail, and 2.5 s of computing make it 50x real time.
    const double soundSeconds = static_cast<double>(done.frames) / synth->SampleRate();
    std::fprintf(stderr, "Wrote %s: %s (%.1f s of it the tail), %d Hz stereo %s, %.0fx real time\n",
                 out.c_str(), FormatMinSec(static_cast<int64_t>(soundSeconds)).c_str(),
                 soundSeconds - done.playMs / 1000.0, static_cast<int>(synth->SampleRate()),
                 AudioFormatName(format), seconds > 0 ? soundSeconds / seconds : 0.0);
    return kRendered;
  }

 private:
  // The fresh synth is at its defaults: the reset only tells it which map the song is for.
  void SetUpSound(const TSMF& song) {
    // The reset goes out before the channel messages, because a reset puts controllers back to
    // their defaults and would undo them. Without a chosen reset, or when the effective one has no
    // bytes, none is sent.
    if (const std::optional<ResetKind> kind = ChosenReset(options.sound)) {
      const std::vector<uint8_t> bytes = ResetBytes(EffectiveReset(*kind, song));
      if (!bytes.empty()) synth->OutLongMsg(port, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    for (uint32_t message : options.sound.channelMessages) synth->OutShortMsg(port, message);
    // Held against the song's own volumes, as play holds them.
    PlayedMix.Set(MixerFromMessages(options.sound.channelMessages), true);
  }

  // A reference, so the options must outlive the renderer.
  const RenderOptions& options;
  AudioFormat format;
  std::unique_ptr<BuiltInSynthSystem> synth;
  // Filled in by OutOpen, and again with each reopening; valid only while open is true.
  MidiHandle port = 0;
  bool open = false;
  int rendered = 0;
};

// The sound file of each song below folder: the same relative path under outFolder, with the
// format's extension.
std::vector<std::pair<std::string, std::string>> FolderJobs(const std::string& folder,
                                                            const std::string& outFolder,
                                                            AudioFormat format) {
  // With folder "songs", OUT "sound" and FLAC, "songs/a/b.mid" is paired with "sound/a/b.flac".
  // The name of the format serves as the extension.
  std::vector<std::string> songs;
  FindFiles(songs, folder, MidiFileExtensionList());
  std::vector<std::pair<std::string, std::string>> jobs;
  for (const std::string& song : songs) {
    fs::path relative = fs::path(song).lexically_relative(folder);
    relative.replace_extension(AudioFormatName(format));
    jobs.emplace_back(song, (fs::path(outFolder) / relative).string());
  }
  return jobs;
}

// Renders the songs one after another through one renderer. A song that is refused or fails is
// counted and the run goes on; only a signal ends it early. An OUT that does not exist yet is
// accepted and created, an existing one must be a folder.
int RenderFolder(const RenderOptions& options, AudioFormat format, int rate, bool terminal) {
  if (fs::exists(options.out) && !IsFolder(options.out)) {
    std::fprintf(stderr, "zelbrin-cli: %s is not a folder; a folder of songs renders into a folder\n",
                 options.out.c_str());
    return kRefused;
  }
  const auto jobs = FolderJobs(options.file, options.out, format);
  if (jobs.empty()) {
    std::fprintf(stderr, "zelbrin-cli: no MIDI file (.mid, .midi, .kar, .rmi, .smf) below %s\n",
                 options.file.c_str());
    return kRefused;
  }
  std::error_code error;
  // With an error code argument the call reports failure there instead of throwing. The message
  // below takes that error if there is one, and otherwise the errno that access left.
  fs::create_directories(options.out, error);
  if (error || access(options.out.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "zelbrin-cli: cannot write in %s: %s\n", options.out.c_str(),
                 error ? error.message().c_str() : std::strerror(errno));
    return kRefused;
  }
  // Opened only after the folder checks, so that a refused run does not load a sound font first.
  Renderer renderer(options, format);
  if (!renderer.Open(rate)) return kRefused;
  int failed = 0;
  for (size_t i = 0; i < jobs.size() && !cancelled.load(); ++i) {
    const auto& [song, out] = jobs[i];
    // A failure here needs no message of its own: CheckTarget then finds that it cannot write in
    // the folder and says why.
    fs::create_directories(fs::path(out).parent_path(), error);
    const std::string prefix = "[" + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + "] " +
                               fs::path(song).lexically_relative(options.file).string();
    // The tests run from left to right and stop at the first failure, so Render sees only songs
    // whose file and target passed. A song counts as failed once, whichever step turned it down.
    if (!CheckSongFile(song) || !CheckTarget(out, song) ||
        renderer.Render(song, out, prefix, terminal) != kRendered)
      ++failed;
  }
  // After a stop there is no summary, since the songs not reached are not in failed and would be
  // counted as rendered.
  if (cancelled.load()) return kRenderFailed;
  std::fprintf(stderr, "%zu of %zu songs rendered into %s\n", jobs.size() - static_cast<size_t>(failed),
               jobs.size(), options.out.c_str());
  return failed == 0 ? kRendered : kRenderFailed;
}

}  // namespace

// Settles the target, format and rate before the synth is opened, so that mistakes in the call are
// reported at once with kRefused. For a folder, the checks of file and target are left to
// RenderFolder, which makes them song by song.
int RunRender(const RenderOptions& options) {
  const bool folder = IsFolder(options.file);
  if (!folder && !(CheckSongFile(options.file) && CheckTarget(options.out, options.file))) return kRefused;
  // --format wins over the extension. A folder has no extension to go by, so without --format it
  // yields no value and is refused below.
  std::optional<AudioFormat> format = options.format.empty()
                                          ? (folder ? std::nullopt : AudioFormatOfPath(options.out))
                                          : AudioFormatNamed(options.format);
  if (!format) {
    // The text for a folder has no place for the path; printf ignores the extra argument.
    std::fprintf(stderr,
                 folder ? "zelbrin-cli: a folder needs --format wav, flac, ogg, opus or mp3\n"
                        : "zelbrin-cli: %s: the extension names no sound format; use .wav, .flac, .ogg, "
                          ".opus or .mp3, or --format\n",
                 options.out.c_str());
    return kRefused;
  }
  // Opus defaults to 48000 and the others to 44100. A given --rate is taken as it is, so Opus with
  // --rate 44100 gets as far as the test below and is refused there.
  const int rate = options.rate != 0 ? options.rate : *format == AudioFormat::kOpus ? 48000 : 44100;
  if (!AudioFormatTakesRate(*format, rate)) {
    std::fprintf(stderr, "zelbrin-cli: %s takes 48000 Hz only, not --rate %d\n", AudioFormatName(*format),
                 rate);
    return kRefused;
  }

  // Set before the sound font loads: a signal during loading is kept in the flags, and the render
  // finds it there.
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGHUP, OnStop);
  // The bar is drawn only on a terminal; in a log file, each redrawing would add more text.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  int status = kRefused;
  if (folder) {
    status = RenderFolder(options, *format, rate, terminal);
  } else {
    // If the synth cannot be opened, status keeps kRefused from above. The renderer ends with this
    // block and closes its port before the function returns.
    Renderer renderer(options, *format);
    if (renderer.Open(rate)) status = renderer.Render(options.file, options.out, "", terminal);
  }
  // A signal takes precedence over the status of the render: Ctrl-C, signal 2, gives 130 and
  // SIGTERM, signal 15, gives 143.
  if (stopSignal != 0) return 128 + stopSignal;
  return status;
}

// The shared pointer in the callback keeps the options alive after this function returns, as the
// parser fills them in later. status is a reference to the caller's variable and receives the exit
// status.
void AddRenderCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render",
      "play a MIDI file through the built-in synth into a sound file, faster than real time; a folder of "
      "songs into a folder of sound files");
  render
      ->add_option("FILE", options->file,
                   "the MIDI file (.mid, .midi, .kar, .rmi or .smf), or a folder of them")
      ->required();
  render->add_option("OUT", options->out, "the sound file to write (.wav .flac .ogg .opus .mp3), or a folder")
      ->required();
  render->add_option("--format", options->format, "the sound format, instead of OUT's extension")
      ->check(CLI::IsMember({"wav", "flac", "ogg", "opus", "mp3"}, CLI::ignore_case));
  AddTrackChoiceOptions(*render, options->tracks);
  AddSoundChoiceOptions(*render, options->sound);
  // Left out, it stays 0 and RunRender picks the rate by format. The check here looks at the
  // number alone; whether the format takes it is decided in RunRender.
  render->add_option("--rate", options->rate, "sample rate, 44100 or 48000 (Opus: 48000 only)")
      ->check(CLI::IsMember({44100, 48000}));
  render->footer(
      "Exit status: 0 rendered; 1 a render failed while it ran, or some songs of a folder could not be "
      "rendered; 2 nothing rendered: a usage error, an unreadable song, an OUT that is a folder or cannot be "
      "written, a song too long for the format, or no sound font; 128 + the signal when ended by Ctrl-C, "
      "SIGTERM or SIGHUP. A render that fails or is ended leaves no file.");
  render->callback([options, &status] { status = RunRender(*options); });
}

}  // namespace zelbrin::cli
