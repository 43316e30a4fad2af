// zelbrin-cli: headless tools on the same core as the player.
#include <cstdio>
#include <cstring>

namespace {
void PrintUsage() {
  std::fputs(
      "Usage: zelbrin-cli COMMAND [ARGS]\n"
      "  info FILE                 read a MIDI file and show what the reader found\n"
      "  stress DIR [--report F]   read every MIDI file below DIR and write a report\n"
      "  ports                     list the MIDI output and input ports\n"
      "  play FILE [options]       play a MIDI file\n",
      stderr);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "zelbrin-cli: unknown command \"%s\"\n", argv[1]);
  PrintUsage();
  return 2;
}
