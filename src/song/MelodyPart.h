#pragma once
// The part that sings the lyrics: the guide melody that a singer turns off.
#include <optional>

namespace zelbrin {

class TSMF;

/// The track whose notes start on the lyric syllables most often (for a format-0 song, whose
/// tracks are its channels, that channel), with how many of the syllables it meets.
struct MelodyPart {
  int Track = 0;
  int Hits = 0;
  int Syllables = 0;
};

/// The melody part of a song read by the reader; none when the song has too few syllables or no
/// track meets at least half of them. The drum channel never counts.
std::optional<MelodyPart> FindMelodyPart(const TSMF& song);

}  // namespace zelbrin
