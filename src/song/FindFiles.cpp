#include "song/FindFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace zelbrin {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

bool EqualsIgnoringCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// "*.e" as the wildcard rules read it: any name, even an empty one, before the final ".e".
bool HasExtension(const std::string& name, const std::string& extension) {
  if (name.size() < extension.size() + 1) return false;
  const size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  return std::equal(extension.begin(), extension.end(), name.begin() + static_cast<std::ptrdiff_t>(dot) + 1,
                    EqualsIgnoringCase);
}

// Symbolic links may lead back into a folder already walked; each folder is entered once, known
// by device and inode, so a link cycle cannot make the walk endless.
void Walk(std::vector<std::string>& list, const std::string& folder, const std::vector<std::string>& extensions,
          std::set<FolderId>& visited, std::vector<std::string>* skipped) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if (!visited.insert({info.st_dev, info.st_ino}).second) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    if (skipped != nullptr) skipped->push_back(folder);
    return;
  }
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    struct stat entryInfo {};
    if (stat(path.c_str(), &entryInfo) != 0) continue;
    if (S_ISDIR(entryInfo.st_mode)) {
      if (name[0] != '.') subfolders.push_back(path + '/');
    } else if (S_ISREG(entryInfo.st_mode) &&
               std::any_of(extensions.begin(), extensions.end(),
                           [&](const std::string& extension) { return HasExtension(name, extension); })) {
      list.push_back(path);
    }
  }
  closedir(dir);
  for (const std::string& subfolder : subfolders) Walk(list, subfolder, extensions, visited, skipped);
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // paths that differ only in case still get a fixed order
}

}  // namespace

void FindFilesInFolder(std::vector<std::string>& list, const std::string& folder,
                       const std::string& extension, std::vector<std::string>* skipped) {
  std::set<FolderId> visited;
  Walk(list, folder, {extension}, visited, skipped);
}

int32_t FindFiles(std::vector<std::string>& list, std::string path, const std::string& extensions,
                  std::vector<std::string>* skipped) {
  if (path.empty()) return -1;
  list.clear();
  std::vector<std::string> single;
  size_t start = !extensions.empty() && extensions[0] == '.' ? 1 : 0;
  while (start <= extensions.size()) {
    const size_t dot = extensions.find('.', start);
    const size_t end = dot == std::string::npos ? extensions.size() : dot;
    if (end > start) single.push_back(extensions.substr(start, end - start));
    start = end + 1;
  }
  if (path.back() != '/') path += '/';
  // One walk for all extensions: a tree of many folders costs as much to walk as to read.
  std::set<FolderId> visited;
  Walk(list, path, single, visited, skipped);
  std::sort(list.begin(), list.end(), LessIgnoringCase);
  return static_cast<int32_t>(list.size());
}

}  // namespace zelbrin
