#pragma once
// Which output port the window selects at start, and what it tells the user when none can sound.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

/// The remembered port when it is listed and open; otherwise the usual preselection among the
/// ports that opened (a port that failed to open is never chosen); -1 when none fits.
int32_t ChooseStartPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                        const std::string& remembered);

/// Why no sound can be played, for the status bar and the message box; empty when the port is
/// usable. openError is the code the port's opening returned (0 unknown).
std::string NoSoundText(bool anyPort, uint32_t openError);

}  // namespace zelbrin
