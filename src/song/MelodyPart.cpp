#include "song/MelodyPart.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// A syllable and its note are placed on the same tick by most files; others put the syllable a
// little early so that it shows before it is sung.
constexpr uint32_t kNearMs = 80;
// Below this the lyrics are a title or a few words, not a sung part.
constexpr int kMinSyllables = 4;
constexpr uint8_t kDrumChannel = 9;

std::vector<uint32_t> SyllableTimes(const TSMF& song) {
  std::vector<uint32_t> times;
  R_TEXT_NODE* node = song.MyTextList.LyricChain;
  if (!TTextList::FindFirst(node)) return times;
  for (; node != nullptr; node = node->Next) {
    // Line breaks and blanks are sung by no one.
    if (node->Text.find_first_not_of(" \r\n/\\-") == std::string::npos) continue;
    if (times.empty() || times.back() != node->AbsTime) times.push_back(node->AbsTime);
  }
  return times;
}

std::vector<uint32_t> NoteOnTimes(const R_ONE_TRACK& track) {
  std::vector<uint32_t> times;
  for (uint32_t i = 0; track.FirstEvent != nullptr && i < track.NumMIDImessages; ++i) {
    const uint32_t message = track.FirstEvent[i].Message;
    const bool noteOn = (message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0;
    if (noteOn && (message & 0x0F) != kDrumChannel) times.push_back(track.FirstEvent[i].AbsTime);
  }
  std::sort(times.begin(), times.end());
  return times;
}

int Hits(const std::vector<uint32_t>& syllables, const std::vector<uint32_t>& notes) {
  int hits = 0;
  for (uint32_t t : syllables) {
    const auto at = std::lower_bound(notes.begin(), notes.end(), t > kNearMs ? t - kNearMs : 0);
    if (at != notes.end() && *at <= t + kNearMs) ++hits;
  }
  return hits;
}

}  // namespace

std::optional<MelodyPart> FindMelodyPart(const TSMF& song) {
  const std::vector<uint32_t> syllables = SyllableTimes(song);
  const int count = static_cast<int>(syllables.size());
  if (count < kMinSyllables) return std::nullopt;
  std::optional<MelodyPart> best;
  size_t bestNotes = 0;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const std::vector<uint32_t> notes = NoteOnTimes(song.Tracks[n]);
    const int hits = Hits(syllables, notes);
    if (2 * hits < count) continue;
    // An accompaniment that plays on every beat meets as many syllables as the melody; the
    // melody is the one with the fewer notes between them.
    if (!best || hits > best->Hits || (hits == best->Hits && notes.size() < bestNotes)) {
      best = MelodyPart{n, hits, count};
      bestNotes = notes.size();
    }
  }
  return best;
}

}  // namespace zelbrin
