#include "support/TempoSongs.h"

#include <algorithm>

namespace zelbrin::test {

unsigned __int128 BeatTempoSong::ExactScaled(uint32_t ticks) const {
  unsigned __int128 scaled = 0;
  uint32_t at = 0;
  uint32_t tempo = 500000;
  for (const Change& c : changes) {
    if (c.ticks > ticks) break;
    scaled += static_cast<unsigned __int128>(c.ticks - at) * tempo;
    at = c.ticks;
    tempo = c.tempo;
  }
  return scaled + static_cast<unsigned __int128>(ticks - at) * tempo;
}

bool BeatTempoSong::WithinHalfMs(uint32_t ticks, int64_t ms) const {
  // |ms - exact| <= 0.5 in units of 1 / (division * 1000) ms.
  const __int128 unit = kBeatTempoDivision * 1000;
  const __int128 difference = static_cast<__int128>(ms) * unit - static_cast<__int128>(ExactScaled(ticks));
  return 2 * (difference < 0 ? -difference : difference) <= unit;
}

BeatTempoSong MakeBeatTempoSong(uint32_t beats) {
  BeatTempoSong song;
  constexpr uint32_t beat = kBeatTempoDivision;
  const uint32_t end = beats * beat;
  enum Kind { kTempo, kTimeSig, kText, kLyric, kSysEx, kNote };
  struct Item {
    uint32_t ticks;
    Kind kind;
    uint32_t tempo;  // or the time signature's numerator
  };
  // Conductor: the tempo changes, a time signature and a text now and then between them.
  // Track 2: notes on a grid that does not line up with the beats, a lyric just after every beat
  // and a SysEx message every ten beats.
  std::vector<Item> conductor, other;
  for (uint32_t b = 0; b < beats; ++b) {
    const uint32_t tempo = 500443 + 1000 * (b % 5);
    conductor.push_back({b * beat, kTempo, tempo});
    song.changes.push_back({b * beat, tempo});
    if (b % 48 == 7) conductor.push_back({b * beat + 240, kTimeSig, 3 + b / 48 % 2});
    if (b % 7 == 3) conductor.push_back({b * beat + 100, kText, 0});
    other.push_back({b * beat + 1, kLyric, 0});
    if (b % 10 == 4) other.push_back({b * beat + 333, kSysEx, 0});
  }
  for (uint32_t t = 0; t < end; t += 97) other.push_back({t, kNote, 0});

  const auto build = [end](std::vector<Item> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.ticks < b.ticks; });
    TrackBuilder track;
    uint32_t last = 0;
    for (const Item& i : items) {
      const uint32_t delta = i.ticks - last;
      last = i.ticks;
      switch (i.kind) {
        case kTempo:
          track.Tempo(delta, i.tempo);
          break;
        case kTimeSig:
          track.TimeSig(delta, static_cast<uint8_t>(i.tempo), 2);
          break;
        case kText:
          track.Text(delta, "text");
          break;
        case kLyric:
          track.Lyric(delta, "la ");
          break;
        case kSysEx:
          track.SysEx(delta, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
          break;
        case kNote:
          track.NoteOn(delta, 0, 60, 100);
          break;
      }
    }
    return track.EndOfTrack(end - last);
  };
  song.image = SmfBuilder(1, kBeatTempoDivision).AddTrack(build(conductor)).AddTrack(build(other)).Build();
  return song;
}

}  // namespace zelbrin::test
