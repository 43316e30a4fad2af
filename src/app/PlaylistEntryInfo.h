#pragma once
// What the playlist knows of an entry's song besides its path.
#include <string>

namespace zelbrin {

/// Read once when the entry is added and kept with it in the settings file.
struct PlaylistEntryInfo {
  std::string title;   // bytes: karaoke @T, else a list file's #EXTINF, else the first track's name
  std::string artist;  // bytes: the second @T line
  bool known = false;  // false: not read yet (a list from before, or a file not found)
  bool operator==(const PlaylistEntryInfo&) const = default;
};

}  // namespace zelbrin
