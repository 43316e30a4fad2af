#pragma once
// Presenting output ports: the nine capability lines and the port chosen at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MidiSystem.h"

namespace zelbrin {

/// Appends manufacturer, product, driver version, name, device type, voices, notes, channel mask
/// and functionality, in this order.
void AppendCapsLines(std::vector<std::string>& list, const MidiOutCaps& caps);

/// Prefixes of the nine lines as the main window labels them.
inline const char* const kCapsLabelPrefixes[9] = {
    "Manufacturer:  ",     "Product:  ",       "Driver Version:  ", "Name:  ",         "Device Type:  ",
    "Number of Voices:  ", "Max num Notes:  ", "ChannelMask:  ",    "Functionality:  "};

/// The port to select at start-up among names, where opened[i] says whether names[i] opened:
/// index 0 for no port at all; the one port that opened, whatever its name; otherwise the first
/// port that opened and is not one of the synths known to be poor defaults. -1 when none fits (a
/// port that failed to open is never chosen).
int32_t PreselectOutputPort(const std::vector<std::string>& names, const std::vector<bool>& opened);

}  // namespace zelbrin
