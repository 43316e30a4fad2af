#pragma once
// Where the built-in synth looks for a General MIDI sound font, in order of preference.
#include <string>
#include <vector>

namespace zelbrin {

/// The places searched, in order: chosen (a setting; skipped when empty), $ZELBRIN_SOUNDFONT,
/// Debian's three sf2 files, then every .sf2 in /usr/share/soundfonts/ (Fedora, Arch) and in
/// ~/.local/share/soundfonts/. Folders appear as they are, files by their full path.
std::vector<std::string> SoundFontPlaces(const std::string& chosen);

/// The readable font files of those places, in the same order, each once.
std::vector<std::string> SoundFontCandidates(const std::string& chosen);

}  // namespace zelbrin
