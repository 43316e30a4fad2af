#pragma once
// Playlists in M3U and M3U8 form: one path a line, relative ones from the list's folder,
// "#EXTINF:seconds,title" lines in front of their paths. Paths and titles stay bytes as the file
// holds them, so a Latin-1 name from an old disk comes back as the same file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelbrin {

struct M3uEntry {
  std::string path;   // absolute, bytes
  std::string title;  // from #EXTINF; empty when the list gives none
};

/// A line of a list that gave no entry, or an entry without its title.
struct M3uSkipped {
  enum class Why {
    BadInfo,    // "#EXTINF" without the comma before its title
    OtherHost,  // a file address of another computer
    NotLocal,   // an address that is no file (http://, ...)
    NotMidi,    // a file that is no MIDI file by its extension
  } why;
  size_t line;       // from 1
  std::string path;  // NotMidi: the file named
  bool operator==(const M3uSkipped&) const = default;
};

/// What a list's lines gave: the entries in order and a note for each line passed over.
struct M3uRead {
  std::vector<M3uEntry> entries;
  std::vector<M3uSkipped> skipped;
};

/// Reads the text of a list whose folder is listFolder (absolute, with or without its trailing
/// '/'). A byte order mark, CR LF or CR line ends, blanks around a line and comments are taken as
/// they come; "file://" addresses become paths; other addresses and files that are no MIDI file
/// (by their extension) are passed over with a note.
M3uRead ParseM3u(std::string_view text, const std::string& listFolder);

/// The text of an extended M3U list of entries, CR LF line ends. With relative, paths below
/// listFolder are written from there, others in full. Entries whose path holds a line end
/// cannot be written and are left out; their number goes to leftOut when given.
std::string WriteM3u(const std::vector<M3uEntry>& entries, const std::string& listFolder, bool relative,
                     size_t* leftOut = nullptr);

}  // namespace zelbrin
