#pragma once
// The large generated song of the benchmarks, so that reading, painting and rendering are
// measured on the same file.
#include <cstdint>

#include "support/SmfBuilder.h"

namespace zelbrin::test {

constexpr int kBenchTracks = 16;
/// Note messages over all tracks at scale 1.
constexpr uint32_t kBenchNotesAt1x = 400000;

/// A format-1 file of kBenchTracks tracks of running-status notes on one channel each, deltas of
/// one and two bytes, a text every 1000 notes and, in track 1, 2000 tempo changes; scale
/// multiplies the notes and tempo changes (1x: 1.5 MB).
Bytes BenchSongImage(uint32_t scale);

}  // namespace zelbrin::test
