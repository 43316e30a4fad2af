#include "engine/ExactSongTime.h"

namespace zelbrin {

namespace {
constexpr R_TEMPO kDefault{0, 0, 500000, 120};
}

int64_t SongClockNs::At(const TSMF& song, uint32_t ticks) {
  const R_TEMPO* map = song.TempoList.TempoFirst();
  uint32_t count = song.TempoList.MemSize / sizeof(R_TEMPO);
  if (map == nullptr || count == 0 || map[0].Tempo == 0) {
    map = &kDefault;
    count = 1;
  }
  // A song without a division has no measurable time, as its ms times say.
  if (song.Division == 0) return 0;
  const double nsPerTickPerTempo = 1000.0 / song.Division;
  if (!valid_ || index_ >= count || ticks < map[index_].AbsTicks) {
    index_ = 0;
    startNs_ = 0;
    valid_ = true;
  }
  while (index_ + 1 < count && map[index_ + 1].Tempo != 0 && ticks >= map[index_ + 1].AbsTicks) {
    startNs_ += (static_cast<double>(map[index_ + 1].AbsTicks) - map[index_].AbsTicks) * map[index_].Tempo *
                nsPerTickPerTempo;
    ++index_;
  }
  const double offset =
      (static_cast<double>(ticks) - map[index_].AbsTicks) * map[index_].Tempo * nsPerTickPerTempo;
  return static_cast<int64_t>(startNs_ + offset + 0.5);
}

}  // namespace zelbrin
