// zelbrin-cli play: plays a MIDI file through the engine, the same timer and scheduler as the
// player, and ends with the song.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "engine/PortCaps.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
}

struct PlayOptions {
  std::string file;
  std::string port;  // number or name; empty: the start-up choice
  int transpose = 0;
  std::vector<int> mute;
  std::vector<int> solo;
  bool loop = false;
};

bool ParseInt(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseTrackList(const char* text, std::vector<int>& tracks) {
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int track = 0;
    if (!ParseInt(item.c_str(), 1, kMaxTracks, track)) return false;
    tracks.push_back(track);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, PlayOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = argv[++i];
    } else if (arg == "--transpose" && hasValue) {
      if (!ParseInt(argv[++i], -12, 12, options.transpose)) {
        std::fprintf(stderr, "zelbrin-cli: --transpose takes a number from -12 to 12\n");
        return false;
      }
    } else if (arg == "--mute" && hasValue) {
      if (!ParseTrackList(argv[++i], options.mute)) {
        std::fprintf(stderr, "zelbrin-cli: --mute takes track numbers such as 2,3\n");
        return false;
      }
    } else if (arg == "--solo" && hasValue) {
      if (!ParseTrackList(argv[++i], options.solo)) {
        std::fprintf(stderr, "zelbrin-cli: --solo takes track numbers such as 4\n");
        return false;
      }
    } else if (arg == "--loop") {
      options.loop = true;
    } else if (options.file.empty() && (arg.empty() || arg[0] != '-')) {
      options.file = arg;
    } else {
      std::fprintf(stderr, "zelbrin-cli: unknown option \"%s\"\n", arg.c_str());
      return false;
    }
  }
  if (options.file.empty()) std::fprintf(stderr, "zelbrin-cli: play needs a FILE\n");
  return !options.file.empty();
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

// Picks the port by number or name, or by the start-up rule.
int32_t ChoosePort(const std::string& wanted, const std::vector<std::string>& names) {
  if (wanted.empty()) return PreselectOutputPort(names);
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

void ShowProgress(int64_t elapsedMs, uint32_t totalMs) {
  if (elapsedMs < 0) elapsedMs = 0;
  std::fprintf(stderr, "\r  %s / %s ", FormatMinSec(elapsedMs / 1000).c_str(),
               FormatMinSec(totalMs / 1000).c_str());
  std::fflush(stderr);
}

}  // namespace

int RunPlay(int argc, char** argv) {
  PlayOptions options;
  if (!ParseOptions(argc, argv, options)) {
    PrintUsage();
    return 2;
  }
  if (FILE* probe = std::fopen(options.file.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    std::fprintf(stderr, "zelbrin-cli: cannot open \"%s\"\n", options.file.c_str());
    return 2;
  }

  PostQueue posts;
  TMidiEngine engine(MidiSystem::CreateDefault(), &posts);
  while (!engine.PortsOpened()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::vector<std::string> names;
  if (engine.MIDIoutGetNames(names) != 0) {
    std::fprintf(stderr, "zelbrin-cli: no MIDI output port found\n");
    return 2;
  }
  const int32_t port = ChoosePort(options.port, names);
  if (port < 0) {
    std::fprintf(stderr, "zelbrin-cli: no output port \"%s\"; zelbrin-cli ports lists them\n",
                 options.port.c_str());
    return 2;
  }
  if (engine.MidiOutHandles.Get(port) == 0) {
    uint32_t code = 0;
    Notification n;
    while (posts.TryTake(n)) {
      if (n.message == WM_PORT_ERROR && n.wParam == kPortErrOutOpen) code = static_cast<uint32_t>(n.lParam);
    }
    std::fprintf(stderr, "zelbrin-cli: output port %d \"%s\" could not be opened", port, names[port].c_str());
    if (code != 0) {
      std::fprintf(stderr, " (result code %u: %s)\n", code, ResultCodeText(code).c_str());
    } else {
      std::fprintf(stderr, " (an earlier port failed to open, so it was not tried)\n");
    }
    return 2;
  }
  engine.CurrentOut.store(port);
  std::fprintf(stderr, "Port %d: %s\n", port, names[port].c_str());

  const int32_t result = engine.LoadSongFile(options.file);
  if (result < 0) {
    std::fprintf(stderr, "zelbrin-cli: \"%s\" cannot be played: reader result %d\n", options.file.c_str(),
                 result);
    return 2;
  }
  if (result > 0) std::fprintf(stderr, "Read with recoverable problems (result %d)\n", result);

  TSMF& song = engine.Song;
  song.Transpose.store(static_cast<int8_t>(options.transpose));
  for (int n = 1; n <= song.NumTracks; ++n) {
    song.Tracks[n].Mute.store(false);
    song.Tracks[n].Solo.store(false);
  }
  for (int t : options.mute) {
    if (t <= song.NumTracks) song.Tracks[t].Mute.store(true);
  }
  for (int t : options.solo) {
    if (t <= song.NumTracks) song.Tracks[t].Solo.store(true);
  }
  AnySolo.store(!options.solo.empty());

  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  TSMF::Rewind();
  engine.LastPlayTime.store(timeGetTime());
  TransportState.store(0);
  engine.PlayStart();

  bool ended = false;
  while (!ended && !interrupted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Notification n;
    while (posts.TryTake(n)) {
      if (n.message != WM_ENGINE_STATUS || n.wParam != kStatusSongEnded) continue;
      if (options.loop) {
        TSMF::Rewind();
        engine.PlayStart();
      } else {
        ended = true;
      }
    }
    ShowProgress(ended ? song.TotalTime : Elapsed.load(), song.TotalTime);
  }
  std::fputc('\n', stderr);
  // Pausing silences the port, so that no note is left hanging.
  TransportState.store(1);
  engine.PlayPause();
  if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return 0;
}

}  // namespace zelbrin::cli
