// The song's time pass: milliseconds for the tempo map and every store, and the song length.
#include <algorithm>

#include "song/ChainTiming_p.h"
#include "song/ReadWriteSMF.h"
#include "song/TickTime.h"
#include "song/TickTime_p.h"

namespace zelbrin {

namespace {

// Entries the tempo store can hold; the zero-filled store always ends the map inside it, the bound
// only keeps a walk from leaving the storage.
uint32_t TempoCapacity(const R_ONE_TRACK& tempoList) {
  return tempoList.MemSize / sizeof(R_TEMPO);
}

}  // namespace

void TSMF::iCalcTempoTimes() {
  TempoStarts.clear();
  R_TEMPO* map = TempoList.TempoFirst();
  if (map == nullptr) return;
  const uint32_t capacity = TempoCapacity(TempoList);
  // Entry 0 is timed from tick 0 at its own tempo; each later one from the entry before it.
  ScaledTime start = 0;
  const R_TEMPO* previous = nullptr;
  for (uint32_t i = 0; i < capacity && map[i].Tempo != 0; ++i) {
    R_TEMPO& entry = map[i];
    start = previous == nullptr ? FirstSegmentStart(entry) : NextSegmentStart(*previous, start, entry);
    TempoStarts.push_back(start);
    entry.AbsTime = SegmentClock(entry.AbsTicks, entry.Tempo, Division, start).TimeAt(entry.AbsTicks);
    entry.BPM = TempoToBPM(entry.Tempo);
    previous = &entry;
  }
}

void TSMF::iCalcTrackTimes(R_ONE_TRACK& store) {
  R_MIDI_EVENT* events = store.FirstEvent;
  if (events == nullptr) return;
  const R_TEMPO* map = TempoList.TempoFirst();
  uint32_t capacity = TempoCapacity(TempoList);
  if (map == nullptr) {
    map = &kDefaultTempo;
    capacity = 1;
  }
  // Events are in tick order, so the segment only ever moves forward: one pass over both lists.
  uint32_t segment = 0;
  ScaledTime start = FirstSegmentStart(map[0]);
  const auto nextStart = [&] {
    const bool more = segment + 1 < capacity && map[segment + 1].Tempo != 0;
    return more ? uint64_t{map[segment + 1].AbsTicks} : uint64_t{1} << 32;
  };
  const auto clockOf = [&] {
    const R_TEMPO& s = map[segment];
    return SegmentClock(s.AbsTicks, s.Tempo, Division, start);
  };
  uint64_t next = nextStart();
  SegmentClock clock = clockOf();
  const uint32_t count = store.NumMIDImessages;
  for (uint32_t n = 0; n < count; ++n) {
    R_MIDI_EVENT& event = events[n];
    if (event.AbsTicks >= next) {
      do {
        start = NextSegmentStart(map[segment], start, map[segment + 1]);
        ++segment;
        next = nextStart();
      } while (event.AbsTicks >= next);
      clock = clockOf();
    }
    event.AbsTime = clock.TimeAt(event.AbsTicks);
  }
}

namespace {

const R_MIDI_EVENT* LastEvent(const R_ONE_TRACK& track) {
  if (track.FirstEvent == nullptr || track.NumMIDImessages == 0) return nullptr;
  return track.FirstEvent + (track.NumMIDImessages - 1);
}

// Walks a copy of the reference so that the chain's own reference stays where it is.
template <typename Node>
const Node* LastNode(const Node* node) {
  if (node == nullptr) return nullptr;
  while (node->Next != nullptr) node = node->Next;
  return node;
}

// The greatest value of a field over the last event of every track and the last lyric and SysEx
// nodes; the other text chains do not make a song longer.
template <typename Field>
uint32_t SongEnd(const TSMF& song, Field field) {
  uint32_t end = 0;
  for (int n = 1; n <= song.NumTracks && n <= kMaxTracks; ++n) {
    if (const R_MIDI_EVENT* last = LastEvent(song.Tracks[n])) end = std::max(end, field(*last));
  }
  if (const R_TEXT_NODE* lyric = LastNode(song.MyTextList.LyricChain)) end = std::max(end, field(*lyric));
  if (const R_SYSEX_NODE* sysEx = LastNode(song.MySysExList.SysExChain)) end = std::max(end, field(*sysEx));
  return end;
}

}  // namespace

void TSMF::iCalcTotalTime() {
  TotalTime = SongEnd(*this, [](const auto& item) { return item.AbsTime; });
}

void TSMF::iCalcTotalTicks() {
  TotalTicks = SongEnd(*this, [](const auto& item) { return item.AbsTicks; });
}

}  // namespace zelbrin
