#include "song/FileNames.h"

namespace zelbrin {

/// The last n characters of s when s is longer than n, otherwise an empty text.
std::string RightPart(const std::string& s, size_t n) {
  return s.size() > n ? s.substr(s.size() - n) : "";
}

/// The first n characters of s when s is longer than n, otherwise s.
std::string LeftPart(const std::string& s, size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

std::string StripFolder(const std::string& name) {
  // A name without a folder is all file name: "song.mid" exports as "song_Lyrik.txt".
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string BaseName(const std::string& name) {
  const std::string file = StripFolder(name);
  return file.substr(0, file.find('.'));
}

/// Replaces everything from the last '.' with "." + ext; an empty name stays empty.
std::string ChangeExtension(const std::string& name, const std::string& ext) {
  if (name.empty()) return "";
  return name.substr(0, name.rfind('.')) + "." + ext;
}

std::string FileExtension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool IsMidiFileName(const std::string& name) {
  const std::string extension = UpperAscii(FileExtension(name));
  for (const char* midi : kMidiFileExtensions) {
    if (extension == UpperAscii(midi)) return true;
  }
  return false;
}

bool IsMidOrKarFileName(const std::string& name) {
  const std::string extension = UpperAscii(FileExtension(name));
  return extension == ".MID" || extension == ".KAR";
}

bool IsKarFileName(const std::string& name) {
  return UpperAscii(FileExtension(name)) == ".KAR";
}

std::string MidiFileExtensionList() {
  std::string list;
  for (const char* midi : kMidiFileExtensions) list += midi;
  return list;
}

}  // namespace zelbrin
