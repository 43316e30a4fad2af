#pragma once
// Collects the MIDI files of a folder tree for the stress test.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

/// Empties list, then fills it with the paths of all files below path whose extension is one of
/// extensions (e.g. ".mid.kar.rmi", any letter case), sorted by path ignoring letter case.
/// Folders whose names begin with '.' are not searched. Returns the number of paths, or -1 when
/// path is empty. Folders that cannot be read are added to skipped (when given).
int32_t FindFiles(std::vector<std::string>& list, std::string path, const std::string& extensions,
                  std::vector<std::string>* skipped = nullptr);

/// Appends the files in folder (which ends with '/') and its subfolders whose names end in "."
/// followed by extension, ignoring letter case.
void FindFilesInFolder(std::vector<std::string>& list, const std::string& folder,
                       const std::string& extension, std::vector<std::string>* skipped = nullptr);

}  // namespace zelbrin
