#pragma once
// File-name helpers; '/' is the path delimiter.
#include <string>

#include "song/AsciiCase.h"

namespace zelbrin {

std::string RightPart(const std::string& s, size_t n);
std::string LeftPart(const std::string& s, size_t n);
/// The part after the last '/'; the whole name when there is none.
std::string StripFolder(const std::string& name);
/// StripFolder, cut at the first '.'.
std::string BaseName(const std::string& name);
std::string ChangeExtension(const std::string& name, const std::string& ext);
/// From the last '.' of the last path component, with the dot; empty when it has none.
std::string FileExtension(const std::string& name);

/// The extensions of the files taken as MIDI files, in lower case with their dots: Standard
/// MIDI Files, karaoke files and RIFF MIDI files.
inline constexpr const char* kMidiFileExtensions[] = {".mid", ".midi", ".kar", ".rmi", ".smf"};
/// True when the extension of name is one of kMidiFileExtensions, in any letter case.
bool IsMidiFileName(const std::string& name);
/// True for ".mid" and ".kar" (any letter case): the kinds the playlist's first add button takes.
bool IsMidOrKarFileName(const std::string& name);
/// True for a karaoke file's name (".kar" in any letter case), one of the reader's karaoke hints.
bool IsKarFileName(const std::string& name);
/// kMidiFileExtensions one after another, as FindFiles takes them: ".mid.midi.kar.rmi.smf".
std::string MidiFileExtensionList();

}  // namespace zelbrin
