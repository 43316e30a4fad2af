#pragma once
// One code page for all texts of a song: decided over all of them at once, so that a syllable
// that happens to be valid UTF-8, or a character split over two events, reads like the rest.
#include <string>

#include "song/TextEncoding.h"

namespace zelbrin {

class TSMF;

/// Every text of the song as one sample: lyrics and texts joined as they are sung, then markers,
/// cue points, karaoke tags, track and instrument names and the copyright, one per line.
std::string SongTextSample(const TSMF& song);

/// Sets song.MyTextList.Encoding from SongTextSample, with the karaoke language line as a hint.
void DetectSongEncoding(TSMF& song);

/// A text of song (a syllable, a name, the copyright) as UTF-8, read in the song's code page.
std::string SongText(const TSMF& song, const std::string& text);

}  // namespace zelbrin
