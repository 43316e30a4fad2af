#pragma once
// The generated files of the benchmarks, so that reading, painting, rendering and stress runs
// are measured on the same files in every program.
#include <cstdint>
#include <string>
#include <vector>

#include "support/SmfBuilder.h"

namespace zelbrin::test {

constexpr int kBenchTracks = 16;
/// Note messages over all tracks at scale 1.
constexpr uint32_t kBenchNotesAt1x = 400000;

/// A format-1 file of kBenchTracks tracks of running-status notes on one channel each, deltas of
/// one and two bytes, a text every 1000 notes and, in track 1, 2000 tempo changes; scale
/// multiplies the notes and tempo changes (1x: 1.5 MB).
Bytes BenchSongImage(uint32_t scale);

/// Files in the stress benchmarks' folder.
constexpr int kStressBenchFiles = 20000;
/// A temporary folder of kStressBenchFiles small files in subfolders of 1000, each of whose
/// reading logs three lines; made on first use.
const std::string& StressBenchFolder();

/// A party's playlist of entries karaoke paths in 97 folders; the files need not exist.
std::vector<std::string> BenchPlaylist(int64_t entries);

}  // namespace zelbrin::test
