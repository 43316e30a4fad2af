#pragma once
// Songs for the display tests, built in memory with their times already set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MidiEngine.h"
#include "platform/VirtualMidi.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin::test {

struct TimedEvent {
  uint32_t ms;
  uint32_t message;
};

struct TrackPlan {
  std::string name;
  std::vector<TimedEvent> events;
  std::string instrument = "Piano";
  uint32_t numBytes = 100;
};

/// Clears song, fills it with the tracks and totalTime, and makes it CurrentSong.
void FillSong(TSMF& song, const std::vector<TrackPlan>& tracks, uint32_t totalTime);

/// n tracks named "Spur 1".., each with a note-on at 1000 x track ms.
std::vector<TrackPlan> NumberedTracks(int n);

/// Appends lyric nodes of (ms, text) to the song's lyric chain and puts the cursor on the first.
void SetLyrics(TSMF& song, const std::vector<std::pair<uint32_t, std::string>>& nodes);

/// Writes a small format-1 karaoke file (two tracks with notes, lyrics in three lines); returns its path.
std::string WriteKaraokeFile();

/// An engine on one virtual output, with its ports open.
struct VirtualEngine {
  VirtualEngine();
  ~VirtualEngine();
  VirtualMidiSystem* midi = nullptr;
  std::unique_ptr<TMidiEngine> engine;
  /// Output resets (port resets) that output 0 received so far.
  int Resets() const;
};

}  // namespace zelbrin::test
