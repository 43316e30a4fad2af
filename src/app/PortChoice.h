#pragma once
// Which output port the window selects at start, and what it tells the user when none can sound.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

/// Whether two listed port names name the same device: sequencer ports ("20:Keys:Keys") compare
/// by client and port name, since the client number depends on the order devices were plugged
/// in; a name cut at the length limit matches the longer one it was cut from.
bool SamePortName(const std::string& a, const std::string& b);

/// The port among names that is the remembered one: an exact match first (the client number
/// tells identical devices apart), then one with the same client and port name; only ports that
/// opened count. -1 when there is none.
int32_t FindRememberedPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                           const std::string& remembered);

/// The remembered port when it is listed and open; otherwise the usual preselection among the
/// ports that opened (a port that failed to open is never chosen); -1 when none fits.
int32_t ChooseStartPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                        const std::string& remembered);

/// Why no sound can be played, for the status bar and the message box; empty when the port is
/// usable. openError is the code the port's opening returned (0 unknown).
std::string NoSoundText(bool anyPort, uint32_t openError);

}  // namespace zelbrin
