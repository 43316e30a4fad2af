#pragma once
// A song's lyrics split into lines of timed syllables, and its title card, for the lyric layout.
#include "display/LyricLayout.h"

namespace zelbrin {

class TSMF;

/// The lines of the song's lyric chain (a line ends at a line break), its texts read in the
/// song's code page; the title card from the karaoke tags @T and @I, else the song's track name,
/// else the file name; the beat from the tempo map.
LyricScript BuildLyricScript(const TSMF& song);

}  // namespace zelbrin
