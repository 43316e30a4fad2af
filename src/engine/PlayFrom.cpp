#include "engine/PlayFrom.h"

#include "engine/ControllerChase.h"
#include "engine/MidiEngine.h"
#include "platform/MsClock.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

R_SYSEX_NODE* FirstSysExFrom(const TSMF& song, uint32_t ms) {
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  TSysExList::FindFirst(node);
  while (node != nullptr && node->AbsTime < ms) node = node->Next;
  return node;
}

void PlayFromPosition(TMidiEngine& engine, uint32_t ms) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  TransportState.store(1, std::memory_order_release);
  engine.PlayPause();
  engine.DropHandedOver();
  const int32_t out = engine.CurrentOut.load();
  ReleaseSustain(engine, out);
  song->SetPlayPosition(ms);
  // The SysEx messages of the stretch come again on every pass, those before it do not.
  R_SYSEX_NODE* sysEx = FirstSysExFrom(*song, ms);
  SendChase(engine, out, ComputeChase(*song, sysEx));
  SavedSysExCursor.store(nullptr, std::memory_order_release);
  SysExCursor.store(sysEx, std::memory_order_release);
  const uint32_t now = timeGetTime();
  StartTime.store(StartTimeFor(now, ms, TempoPercent.load(std::memory_order_acquire)),
                  std::memory_order_release);
  StopTime.store(now, std::memory_order_release);
  engine.LastPlayTime.store(now);
  TransportState.store(0, std::memory_order_release);
  engine.PlayStart();
}

}  // namespace zelbrin
