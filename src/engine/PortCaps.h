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

/// Index 0 for one port or none; otherwise the first port that is not one of the synths that are
/// known to be poor defaults; -1 when every port is one of them.
int32_t PreselectOutputPort(const std::vector<std::string>& names);
/// The same rule over the ports that opened (opened[i] for names[i]): a port that failed to open
/// is never chosen; -1 when none opened.
int32_t PreselectOutputPort(const std::vector<std::string>& names, const std::vector<bool>& opened);

}  // namespace zelbrin
