// zelbrin-cli: headless tools on the same core as the player.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "song/Messages.h"
#include "song/TextEncoding.h"

namespace zelbrin::cli {

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"info", RunInfo},   {"stress", RunStress}, {"write", RunWrite},
    {"ports", RunPorts}, {"play", RunPlay},     {"render", RunRender},
};

}  // namespace

void PrintUsage() {
  std::fputs(
      "Usage: zelbrin-cli COMMAND [ARGS]\n"
      "  info FILE                 read a MIDI file and show what the reader found\n"
      "  stress DIR [--report F]   read every MIDI file below DIR and write a report\n"
      "  write FILE OUT.mid        read FILE and write the song as a clean standard file\n"
      "  ports                     list the MIDI output and input ports\n"
      "  play FILE [options]       play a MIDI file:\n"
      "        --port N|NAME  output port (default: a hardware port, else the built-in synth)\n"
      "        --transpose N  semitones, -12..12\n"
      "        --mute T,T     tracks to mute\n"
      "        --solo T,T     tracks to solo\n"
      "        --loop         start again at the end\n"
      "  render FILE OUT.wav [options]  play through the built-in synth into a WAV file:\n"
      "        --transpose N, --mute T,T, --solo T as for play\n"
      "        --soundfont SF2  sound font (default: as the player finds one)\n"
      "        --rate 44100|48000  sample rate\n",
      stderr);
}

void InstallMessageHook() {
  SetMessageHook([](const std::string& text) {
    // Message texts break lines with CR or CR LF; a terminal wants LF.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        line += "\n  ";
      } else if (text[i] == '\n') {
        line += "\n  ";
      } else {
        line += text[i];
      }
    }
    std::fprintf(stderr, "message: %s\n", ConvertToUTF8(line).c_str());
  });
}

}  // namespace zelbrin::cli

int main(int argc, char** argv) {
  using namespace zelbrin::cli;
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) {
      InstallMessageHook();
      return command.run(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr, "zelbrin-cli: unknown command \"%s\"\n", argv[1]);
  PrintUsage();
  return 2;
}
