#pragma once
// The title and artist of a MIDI file as a playlist lists them, read without loading the song:
// the karaoke @T lines (title, then artist), else the first track's name.
#include <string>
#include <string_view>

namespace zelbrin {

struct SongTitle {
  std::string title;   // bytes as the file holds them; empty when the file names none
  std::string artist;  // likewise
};

/// Reads the title and artist from the bytes of a MIDI file (plain or RIFF-wrapped); what a cut
/// or broken file holds before the fault counts.
SongTitle SongTitleOf(std::string_view image);
/// SongTitleOf the file at path (bytes); false when it cannot be read or is too large to be a
/// MIDI file.
bool ReadSongTitle(const std::string& path, SongTitle& title);

}  // namespace zelbrin
