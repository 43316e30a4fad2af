#pragma once
// Where the note lines of a track strip fall: at most one line per pixel column, for the first
// note event of the column. Worked out once per strip size, so that a repaint only recolours.
#include <cstdint>
#include <vector>

#include "song/SongTypes.h"

namespace zelbrin {

/// One drawn line: column x, from the bottom (height - 1) up to yTop.
struct ClipColumn {
  int x = 0;
  int yTop = 0;
  uint32_t time = 0;  // AbsTime of the event, compared with Elapsed for the played colour
  bool odd = false;   // the event's number in the track (from 1) is odd
};

/// Pixels per millisecond when a width of `width` pixels stands for totalTime.
double ClipXScale(int width, uint32_t totalTime);
/// R(v): v rounded to the nearest integer, halves away from zero.
int64_t RoundPixel(double v);

/// The lines of a track's strip of the given outer size, in storage order. Only note-off and
/// note-on events are drawn; an event is skipped when its column is not right of the last drawn
/// one, which also keeps column 0 empty.
std::vector<ClipColumn> BuildClipColumns(const R_ONE_TRACK& track, uint32_t totalTime, int width, int height);

}  // namespace zelbrin
