#pragma once
// The commands of zelbrin-cli. Each Add...Command adds its subcommand and options to the
// program's parser; when the command line names it, it runs and leaves its exit status in status.

namespace CLI {
class App;
}

namespace zelbrin::cli {

/// info FILE [--json]: reads a MIDI file and prints what the reader found.
void AddInfoCommand(CLI::App& app, int& status);
/// stress DIR [--report FILE]: reads every MIDI file below a folder and writes the report.
void AddStressCommand(CLI::App& app, int& status);
/// write FILE OUT.mid [--apply ...]: reads a MIDI file and writes the song again through the writer.
void AddWriteCommand(CLI::App& app, int& status);
/// ports: lists the MIDI output ports with their capability lines, and the input ports.
void AddPortsCommand(CLI::App& app, int& status);
/// play FILE [options]: plays a MIDI file on an output port until the song ends or Ctrl-C.
void AddPlayCommand(CLI::App& app, int& status);
/// render FILE OUT [options]: renders a MIDI file, or a folder of them, through the built-in synth
/// into sound files (WAV, FLAC, Ogg Vorbis, Opus, MP3).
void AddRenderCommand(CLI::App& app, int& status);

/// Shows the song's messages on standard error, one line per message, without waiting.
void InstallMessageHook();

}  // namespace zelbrin::cli
