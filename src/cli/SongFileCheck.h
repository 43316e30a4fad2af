#pragma once
// The check a command makes on a song file before it opens any port or device.
#include <string>

namespace zelbrin::cli {

/// True when path names a readable, non-empty regular file; otherwise says why on standard
/// error. Never blocks: a FIFO or a device is refused by its type, not opened.
bool CheckSongFile(const std::string& path);

}  // namespace zelbrin::cli
