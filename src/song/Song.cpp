// Song lifetime, cursors and store set-up.
#include <algorithm>
#include <utility>

#include "platform/MsClock.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

TSMF::TSMF() {
  StressTestRunning = false;
}

TSMF::~TSMF() {
  // Withdraws the shared pointer before anything is freed, so Rewind can no longer pick up this
  // song; a different current song stays in place.
  if (CurrentSong.load() == this) CurrentSong.store(nullptr);
  Clear();
  iReleaseStores();
}

void TSMF::Clear() {
  MyTextList.DestroyAllChains();
  const int code = MySysExList.DestroyChain();
  if (code != 0) ShowMessage("Error while  MySysExList.DestroyChain\rError Code = " + std::to_string(code));
  for (int n = 1; n <= NumTracks && n <= Tracks.Count(); ++n) iFreeTrack(Tracks[n]);
  iFreeTrack(Format0Copy);
  iFreeTrack(TempoList);
  TempoStarts.clear();
  iFreeTrack(TimeSigList);
  KeySignatures.clear();
  PortCount = 1;
  // The single track of a format-0 song ends up in Format0Copy's block; the next such song
  // reads its track into track 1, so the larger block goes there.
  if (Format0Copy.BlockBytes > Tracks[1].BlockBytes) {
    std::swap(Format0Copy.Block, Tracks[1].Block);
    std::swap(Format0Copy.BlockBytes, Tracks[1].BlockBytes);
  }
  FileName.clear();
  FileLength = 0;
  NumTracks = 0;
  Division = 0;
  MyTextList.ClearKaraokeTags();
}

int TSMF::LoadSong(const std::string& name) {
  Clear();
  const int result = SMF_ReadFile(name);
  // The release store pairs with the acquire load in Rewind, which thus sees a fully read song;
  // after a failed read CurrentSong is left as it was.
  if (result == 0) CurrentSong.store(this, std::memory_order_release);
  return result;
}

// Acts on CurrentSong, not on the object it is called on; without a current song it still clears
// the SysEx cursors and restarts the clock.
void TSMF::Rewind() {
  SavedSysExCursor.store(nullptr, std::memory_order_relaxed);
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  R_SYSEX_NODE* first = nullptr;
  if (song != nullptr) {
    first = song->MySysExList.SysExChain;
    TSysExList::FindFirst(first);
    song->TempoList.PlayPos.store(song->TempoList.FirstEvent, std::memory_order_release);
    song->TimeSigList.PlayPos.store(song->TimeSigList.FirstEvent, std::memory_order_release);
    TTextList::FindFirst(song->MyTextList.LyricChain);
    for (int n = 1; n <= song->NumTracks; ++n) {
      R_ONE_TRACK& track = song->Tracks[n];
      track.PlayPos.store(track.FirstEvent, std::memory_order_release);
    }
  }
  SysExCursor.store(first, std::memory_order_release);
  StartTime.store(timeGetTime(), std::memory_order_release);
}

// Scans each track from its start to the first event at or after ms: with events at 0, 500 and
// 900, ms 500 selects the second, ms 501 the third. Past the last event it stops on the entry with
// Message 0, which must therefore exist.
void TSMF::SetPlayPosition(uint32_t ms) {
  for (int n = 1; n <= NumTracks; ++n) {
    R_ONE_TRACK& track = Tracks[n];
    R_MIDI_EVENT* p = track.FirstEvent;
    if (p == nullptr) continue;
    while (p->Message != 0 && p->AbsTime < ms) ++p;
    track.PlayPos.store(p, std::memory_order_release);
  }
}

void TSMF::iTrimStores() {
  const int last = std::min(Tracks.Count(), std::max(storesUsed_, TTrackArray::kGroupSize));
  for (int n = 1; n <= last; ++n) {
    if (Tracks[n].Block == nullptr) continue;
    // The first group's blocks stay for the next song, as most songs have that many tracks; the
    // blocks of a rare song of thousands of tracks go back once a smaller one replaces it.
    if (n > TTrackArray::kGroupSize && n > NumTracks) {
      iReleaseTrack(Tracks[n]);
    } else {
      iTrimTrack(Tracks[n]);
    }
  }
  storesUsed_ = NumTracks;
  iTrimTrack(TempoList);
  iTrimTrack(TimeSigList);
  iTrimTrack(Format0Copy);
}

void TSMF::iReleaseStores() {
  for (int n = 1; n <= Tracks.Count(); ++n) iReleaseTrack(Tracks[n]);
  iReleaseTrack(TempoList);
  iReleaseTrack(TimeSigList);
  iReleaseTrack(Format0Copy);
}

int TSMF::iInitTracks() {
  const int result = iInitLists();
  if (result != 0) return result;
  // Without room for every store the song keeps the tracks there is room for.
  if (!iReserveStores(NumTracks)) NumTracks = static_cast<uint16_t>(Tracks.Count());
  for (int n = 1; n <= NumTracks; ++n) iInitTrack(Tracks[n], kTrackStoreBytes);
  return 0;
}

bool TSMF::iReserveStores(int n) {
  storesUsed_ = std::max(storesUsed_, n);
  return Tracks.Reserve(n);
}

int TSMF::iInitLists() {
  if (NumTracks == 0) return kSmfNoTracks;
  iInitTempoList(TempoList, kTempoStoreBytes);
  iInitTrack(TimeSigList, kTimeSigStoreBytes);
  Copyright.clear();
  return 0;
}

}  // namespace zelbrin
