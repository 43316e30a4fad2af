/*
 * Builds the ordered list of sound font files the synth can try. SoundFontPlaces collects the raw
 * places, files and folders mixed. SoundFontCandidates walks them, expands the folders and keeps
 * the files the process can read. Order is preference throughout, so a place added earlier wins
 * over a later one. Nothing here opens or checks a font's contents.
 */
#include "platform/SoundFonts.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

std::string HomeFonts() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.local/share/soundfonts/" : std::string();
}

// The extension is lowered first, so "GM.SF2" counts too. The lambda takes unsigned char because
// tolower is undefined for negative char values.
bool HasFontExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".sf2" || ext == ".sf3";
}

// The fonts of one folder sorted by name, so that the choice does not depend on directory order.
std::vector<std::string> FontsIn(const std::string& folder) {
  std::vector<std::string> fonts;
  std::error_code error;
  // Errors go to error instead of being thrown: a missing folder ends the loop at once and gives
  // an empty list. The increment overwrites an error left by is_regular_file, so one bad entry
  // does not end the walk.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && HasFontExtension(it->path())) fonts.push_back(it->path().string());
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

}  // namespace

std::vector<std::string> SoundFontPlaces(const std::string& chosen) {
  std::vector<std::string> places;
  if (!chosen.empty()) places.push_back(chosen);
  if (const char* env = std::getenv("ZELBRIN_SOUNDFONT"); env != nullptr && *env != '\0')
    places.push_back(env);
  places.insert(places.end(), {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                               "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/"});
  if (const std::string home = HomeFonts(); !home.empty()) places.push_back(home);
  return places;
}

std::vector<std::string> SoundFontCandidates(const std::string& chosen) {
  std::vector<std::string> fonts;
  // Debian's default-GM.sf2 is a link to one of the others: each file is offered once, under the
  // name it was first found by.
  std::vector<fs::path> files;
  auto add = [&](const std::string& file) {
    if (access(file.c_str(), R_OK) != 0) return;
    std::error_code error;
    // The resolved path serves only for comparing; the caller gets the name as it was found.
    fs::path canonical = fs::canonical(file, error);
    if (error) canonical = file;
    if (std::find(files.begin(), files.end(), canonical) != files.end()) return;
    files.push_back(std::move(canonical));
    fonts.push_back(file);
  };
  for (const std::string& place : SoundFontPlaces(chosen)) {
    // The trailing slash alone marks a folder, so a folder place must keep it.
    if (!place.empty() && place.back() == '/') {
      for (const std::string& font : FontsIn(place)) add(font);
    } else {
      add(place);
    }
  }
  return fonts;
}

}  // namespace zelbrin
