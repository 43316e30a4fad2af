// zelbrin-cli ports: the output ports with their capability lines, and the input ports.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "engine/PortCaps.h"
#include "platform/MidiSystem.h"

namespace zelbrin::cli {

namespace {

// Device numbers run from 0, separately for outputs and inputs. The status is 0 even when there
// are no ports or a port gives no capabilities, as that is shown in the list itself.
int RunPorts() {
  std::unique_ptr<MidiSystem> system = MidiSystem::CreateDefault();
  const uint32_t outputs = system->OutCount();
  std::printf("Output ports: %u\n", outputs);
  for (uint32_t device = 0; device < outputs; ++device) {
    // Declared inside the loop so that each port starts with fresh capabilities and shows nothing
    // of the one before.
    MidiOutCaps caps;
    const uint32_t result = system->OutCaps(device, caps);
    std::printf("%u: %s\n", device, caps.szPname.c_str());
    // The name is already printed at this point, so a port that fails the query keeps its number
    // and line in the list, and the loop goes on with the next.
    if (result != MMSYSERR_NOERROR) {
      std::printf("    (capabilities not available, result code %u)\n", result);
      continue;
    }
    std::vector<std::string> lines;
    AppendCapsLines(lines, caps);
    // Prefixes and lines are paired by index, so the order in which AppendCapsLines adds its lines
    // must match that of kCapsLabelPrefixes.
    for (size_t i = 0; i < lines.size(); ++i)
      std::printf("    %s%s\n", kCapsLabelPrefixes[i], lines[i].c_str());
  }
  const uint32_t inputs = system->InCount();
  std::printf("Input ports: %u\n", inputs);
  for (uint32_t device = 0; device < inputs; ++device) {
    std::printf("%u: %s\n", device, system->InName(device).c_str());
  }
  return 0;
}

}  // namespace

void AddPortsCommand(CLI::App& app, int& status) {
  app.add_subcommand("ports", "list the MIDI output ports with their capabilities, and the input ports")
      ->callback([&status] { status = RunPorts(); });
}

}  // namespace zelbrin::cli
