// zelbrin-cli play: plays a MIDI file through the engine, the same timer and scheduler as the
// player, and ends with the song.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/SongFileCheck.h"
#include "cli/SongOptions.h"
#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "engine/MixerSettings.h"
#include "engine/PortCaps.h"
#include "engine/RingOut.h"
#include "engine/Transport.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

// The signal that ended playing, 0 while none did.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int signal) {
  interrupted = signal;
}

struct PlayOptions {
  std::string file;
  std::string port;  // number or name; empty: the start-up choice
  TrackChoices tracks;
  SoundChoices sound;
  bool loop = false;
  // The stretch to play, in song ms; -1: from the start, to the end.
  int fromMs = -1;
  int toMs = -1;
  // For timing measurements: a pause of 1 s at this song time (ms), and a track muted for 2 s
  // from a song time; -1: none.
  int pauseAtMs = -1;
  int muteAtMs = -1;
  int muteTrack = 0;
  std::string muteAt;  // MS:TRACK as given
};

bool ParseMuteAt(const std::string& value, int& ms, int& track) {
  const size_t colon = value.find(':');
  return colon != std::string::npos && ParseInt(value.substr(0, colon).c_str(), 0, INT32_MAX, ms) &&
         ParseInt(value.substr(colon + 1).c_str(), 1, kMaxTracks, track);
}

std::string ResultCodeText(uint32_t code) {
  switch (code) {
    case MMSYSERR_ALLOCATED:
      return "the port is in use";
    case MMSYSERR_NODRIVER:
      return "no driver or audio device";
    case MMSYSERR_NOMEM:
      return "out of memory";
    case MMSYSERR_BADDEVICEID:
      return "no such device";
    case MMSYSERR_NOTSUPPORTED:
      return "not supported";
    default:
      return "error";
  }
}

// Picks the port by number or name, or by the start-up rule among the ports that opened.
int32_t ChoosePort(const std::string& wanted, const std::vector<std::string>& names,
                   const std::vector<bool>& opened) {
  if (wanted.empty()) return PreselectOutputPort(names, opened);
  int number = 0;
  if (ParseInt(wanted.c_str(), 0, static_cast<int>(names.size()) - 1, number)) return number;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].find(wanted) != std::string::npos) return static_cast<int32_t>(i);
  }
  return -1;
}

void ReportFailedPort(const TMidiEngine& engine, int32_t port, const std::string& name) {
  const uint32_t code = engine.OutPortResult(port);
  std::fprintf(stderr, "zelbrin-cli: output port %d \"%s\" could not be opened (result code %u: %s)\n", port,
               name.c_str(), code, ResultCodeText(code).c_str());
  const std::string why = engine.OutPortError(port);
  if (!why.empty()) std::fprintf(stderr, "  %s\n", why.c_str());
}

void ShowProgress(int64_t elapsedMs, uint32_t totalMs) {
  if (elapsedMs < 0) elapsedMs = 0;
  std::fprintf(stderr, "\r  %s / %s ", FormatMinSec(elapsedMs / 1000).c_str(),
               FormatMinSec(totalMs / 1000).c_str());
  std::fflush(stderr);
}

}  // namespace

int RunPlay(PlayOptions options) {
  // The file first: a bad file must not be reported as a missing audio device.
  if (!CheckSongFile(options.file)) return 2;

  // Ours before any port opens, so that these also end the start-up (trying every audio driver,
  // loading the sound font). SIGHUP is a closed terminal: the notes must stop there too.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnInterrupt);
  PostQueue posts;
  BuiltInSynthOptions synthOptions;
  ApplySoundChoices(options.sound, synthOptions);
  TMidiEngine engine(MidiSystem::CreateDefault(synthOptions), &posts);
  // Nothing is played before every port was tried: the synth may still be loading its font.
  while (!engine.WaitPortsReady(100) && interrupted == 0) {
  }
  if (interrupted != 0) return 128 + interrupted;

  std::vector<std::string> names;
  if (engine.MIDIoutGetNames(names) != 0) {
    std::fprintf(stderr, "zelbrin-cli: no MIDI output port found\n");
    return 2;
  }
  std::vector<bool> opened(names.size());
  for (size_t i = 0; i < names.size(); ++i) opened[i] = engine.OutPortResult(static_cast<int32_t>(i)) == 0;
  const int32_t port = ChoosePort(options.port, names, opened);
  if (port < 0 && !options.port.empty()) {
    std::fprintf(stderr, "zelbrin-cli: no output port \"%s\"; zelbrin-cli ports lists them\n",
                 options.port.c_str());
    return 2;
  }
  if (port < 0 || !opened[static_cast<size_t>(port)]) {
    // Name every port that failed, with its own reason, not only the one that was wanted.
    for (size_t i = 0; i < names.size(); ++i) {
      if (opened[i] || (port >= 0 && static_cast<size_t>(port) != i)) continue;
      ReportFailedPort(engine, static_cast<int32_t>(i), names[i]);
    }
    if (port < 0) std::fprintf(stderr, "zelbrin-cli: no output port could be opened\n");
    return 2;
  }
  engine.CurrentOut.store(port);
  BuiltInSynthSystem* synth = engine.System().BuiltInSynth();
  if (synth != nullptr && names[port] == BuiltInSynthSystem::kPortName)
    std::fprintf(stderr, "Port %d: %s (buffer %.1f ms)\n", port, names[port].c_str(),
                 synth->BufferFrames() * 1000.0 / synth->SampleRate());
  else
    std::fprintf(stderr, "Port %d: %s\n", port, names[port].c_str());

  const int32_t result = engine.LoadSongFile(options.file);
  if (result < 0) {
    std::fprintf(stderr, "zelbrin-cli: \"%s\" cannot be played: reader result %d\n", options.file.c_str(),
                 result);
    return 2;
  }
  if (result > 0) std::fprintf(stderr, "Read with recoverable problems (result %d)\n", result);

  TSMF& song = engine.Song;
  if (song.PortCount > 1 && names[port] != BuiltInSynthSystem::kPortName)
    std::fprintf(stderr, "The song addresses %u MIDI ports; this port plays them all on its 16 channels\n",
                 static_cast<unsigned>(song.PortCount));
  if (!ApplyTrackChoices(song, options.tracks)) return 2;
  if (options.fromMs >= 0 && static_cast<uint32_t>(options.fromMs) >= song.TotalTime) {
    std::fprintf(stderr, "zelbrin-cli: --from %d: the song is only %u ms long\n", options.fromMs,
                 song.TotalTime);
    return 2;
  }
  const auto from = static_cast<uint32_t>(std::max(options.fromMs, 0));
  Transport transport(engine);
  // Playing stops at --to, where the loop goes back to --from.
  transport.SetLoopEnd(options.toMs);

  if (const std::optional<ResetKind> reset = ChosenReset(options.sound)) {
    engine.Reset.kind.store(*reset);
    engine.FullReset(port);
  }
  // As the window's mixer: sent again after every chase (a loop, --from), held against the song.
  transport.SetMixer(MixerFromMessages(options.sound.channelMessages));

  if (from > 0) {
    TSMF::Rewind();
    transport.PlayFrom(from);
  } else {
    transport.Play();
  }

  bool ended = false;
  bool portGone = false;
  bool paused = false, muted = false;
  while (!ended && !portGone && !interrupted) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(paused || muted || options.pauseAtMs >= 0 ? 5 : 100));
    const int64_t now = Elapsed.load();
    if (options.pauseAtMs >= 0 && now >= options.pauseAtMs) {
      // As the window pauses and resumes: what was handed over ahead is taken back.
      options.pauseAtMs = -1;
      transport.Pause();
      std::fprintf(stderr, "\npaused at %lld ms\n", static_cast<long long>(Elapsed.load()));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      transport.Play();
    }
    if (options.muteAtMs >= 0 && !muted && now >= options.muteAtMs && options.muteTrack <= song.NumTracks) {
      // As the track view does.
      transport.SetTrackMuted(options.muteTrack, true);
      muted = true;
    } else if (muted && now >= options.muteAtMs + 2000) {
      transport.SetTrackMuted(options.muteTrack, false);
      muted = false;
      options.muteAtMs = -1;
    }
    Notification n;
    while (posts.TryTake(n)) {
      if (n.message == WM_PORTS_CHANGED) {
        engine.RefreshPorts();
        portGone = !engine.System().OutPresent(static_cast<uint32_t>(port));
        continue;
      }
      if (n.message != WM_ENGINE_STATUS || (n.wParam != kStatusSongEnded && n.wParam != kStatusLoopEnd))
        continue;
      // The end of an earlier play says nothing about this one.
      if (static_cast<uint32_t>(n.lParam) != engine.PlayGeneration.load()) continue;
      if (options.loop && from > 0) {
        transport.PlayFrom(from);
      } else if (options.loop && n.wParam == kStatusLoopEnd) {
        // From the start again, with the controllers as they are there.
        transport.PlayFrom(0);
      } else if (options.loop) {
        transport.PlayAgain();
      } else {
        ended = true;
      }
    }
    const uint32_t last = options.toMs >= 0 ? static_cast<uint32_t>(options.toMs) : song.TotalTime;
    ShowProgress(ended ? last : std::min<int64_t>(Elapsed.load(), last), last);
  }
  std::fputc('\n', stderr);
  if (portGone) {
    std::fprintf(stderr,
                 "zelbrin-cli: output port %d \"%s\" went away (device unplugged or its program ended); "
                 "playing stopped\n",
                 port, names[static_cast<size_t>(port)].c_str());
  }
  // The last notes of a finished song ring out first: the built-in synth plays a few ms behind
  // the song clock, its audio device a buffer behind that, and the reset below cuts what still
  // sounds (a drum's tail cut short is heard as one more hit).
  if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(RingOutMs(song, TempoPercent.load())));
  // Pausing silences the port, so that no note is left hanging.
  transport.Pause();
  // The release after it reaches the device a buffer later (up to 186 ms); closing before
  // would cut the sound off with a click.
  if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (engine.AudioUnderruns.load() != 0)
    std::fprintf(stderr, "audio underruns: %u\n", engine.AudioUnderruns.load());
  // As shells report a program ended by a signal, so that scripts tell it from a finished song.
  if (portGone) return 1;
  return interrupted != 0 ? 128 + interrupted : 0;
}

void AddPlayCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<PlayOptions>();
  CLI::App* play = app.add_subcommand("play", "play a MIDI file on an output port until it ends or Ctrl-C");
  play->add_option("FILE", options->file, "the MIDI file (.mid, .midi, .kar, .rmi or .smf)")->required();
  play->add_option("--port", options->port,
                   "output port by number or name (default: a hardware port, else the built-in synth)");
  AddTrackChoiceOptions(*play, options->tracks);
  AddSoundChoiceOptions(*play, options->sound);
  play->add_flag("--loop", options->loop, "start again at the end (of the stretch with --from, --to)");
  play->add_option("--from", options->fromMs, "start at song time MS")
      ->type_name("MS")
      ->check(CLI::Range(0, INT32_MAX).description(""));
  play->add_option("--to", options->toMs, "stop at song time MS")
      ->type_name("MS")
      ->check(CLI::Range(1, INT32_MAX).description(""));
  play->add_option("--pause-at", options->pauseAtMs, "pause for 1 s at song time MS (timing measurements)")
      ->type_name("MS")
      ->check(CLI::Range(0, INT32_MAX).description(""));
  play->add_option("--mute-at", options->muteAt,
                   "mute track T for 2 s from song time MS (timing measurements)")
      ->type_name("MS:T")
      ->check(
          [](const std::string& value) {
            int ms = 0, track = 0;
            return ParseMuteAt(value, ms, track) ? std::string()
                                                 : std::string("takes MS:TRACK, such as 12000:2");
          },
          "");
  play->callback([options, &status] {
    if (options->toMs >= 0 && options->toMs <= options->fromMs)
      throw CLI::ValidationError("--to", "must lie after --from");
    if (!options->muteAt.empty()) ParseMuteAt(options->muteAt, options->muteAtMs, options->muteTrack);
    status = RunPlay(*options);
  });
}

}  // namespace zelbrin::cli
