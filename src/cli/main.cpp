// zelbrin-cli: headless tools on the same core as the player.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "song/Messages.h"
#include "song/TextEncoding.h"

namespace zelbrin::cli {

namespace {

// Status of every usage error, whatever the parser calls it.
constexpr int kUsageError = 2;

// The first argument of command that starts with "-" and is none of its options: a file name
// the parser took for an option. Empty when there is none.
std::string NameLikeAnOption(const CLI::App& command, int argc, char** argv) {
  bool inCommand = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") return {};
    if (!inCommand) {
      inCommand = argument == command.get_name();
      continue;
    }
    if (argument.size() < 2 || argument[0] != '-') continue;
    const std::string name = argument.substr(0, argument.find('='));
    if (command.get_option_no_throw(name) == nullptr && name != "-h" && name != "--help") return argument;
  }
  return {};
}

int ReportParseError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
  // --help and --version end the parse the same way, with status 0.
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const CLI::App* command = chosen.empty() ? &app : chosen.back();
  const std::string name = command == &app ? std::string() : " " + command->get_name();
  const std::string usage = command == &app ? app.help() : command->help(app.get_name());
  const std::string odd = command == &app ? std::string() : NameLikeAnOption(*command, argc, argv);
  if (!odd.empty()) {
    std::fprintf(stderr,
                 "zelbrin-cli%s: \"%s\" looks like an option, and there is no such option; options end "
                 "with \"--\": for a file of that name, write zelbrin-cli%s -- %s\n\n%s",
                 name.c_str(), odd.c_str(), name.c_str(), odd.c_str(), usage.c_str());
    return kUsageError;
  }
  std::fprintf(stderr, "zelbrin-cli%s: %s\n\n%s", name.c_str(), error.what(), usage.c_str());
  return kUsageError;
}

}  // namespace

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
  CLI::App app("Reads, checks, plays and renders MIDI files with the player's reader and scheduler.",
               "zelbrin-cli");
  app.set_version_flag("--version", "zelbrin-cli " ZELBRIN_VERSION);
  app.require_subcommand(1);
  int status = 0;
  AddInfoCommand(app, status);
  AddStressCommand(app, status);
  AddWriteCommand(app, status);
  AddPortsCommand(app, status);
  AddPlayCommand(app, status);
  AddRenderCommand(app, status);
  app.footer("Run zelbrin-cli COMMAND --help for the options of one command.");

  InstallMessageHook();
  // The parser would only say that a command is missing.
  if (argc > 1) {
    const std::string first = argv[1];
    const bool known =
        first == "-h" || first == "--help" || first == "--version" ||
        !app.get_subcommands([&](CLI::App* command) { return command->get_name() == first; }).empty();
    if (!known) {
      std::fprintf(stderr, "zelbrin-cli: unknown %s \"%s\"\n\n%s", first[0] == '-' ? "option" : "command",
                   first.c_str(), app.help().c_str());
      return 2;
    }
  }
  try {
    // The chosen command runs inside the parse, once its options are known to be good.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return ReportParseError(app, error, argc, argv);
  }
  return status;
}
