#pragma once
// The commands of zelbrin-cli; each gets the arguments behind its own name (argv[0] is the
// command) and returns the exit status.

namespace zelbrin::cli {

/// Reads a MIDI file and prints what the reader found.
int RunInfo(int argc, char** argv);
/// Reads every MIDI file below a folder and writes the stress-test report.
int RunStress(int argc, char** argv);
/// Lists the MIDI output ports with their capability lines, and the input ports.
int RunPorts(int argc, char** argv);
/// Plays a MIDI file on an output port until the song ends or Ctrl-C.
int RunPlay(int argc, char** argv);

/// Renders a MIDI file through the built-in synth into a WAV file.
int RunRender(int argc, char** argv);

/// Prints the usage text to standard error.
void PrintUsage();
/// Shows the song's messages on standard error, one line per message, without waiting.
void InstallMessageHook();

}  // namespace zelbrin::cli
