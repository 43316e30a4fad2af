/*
 * Gathers facts per channel in one walk over the tracks: whether a note sounds, the name of the
 * first track that plays one, and the first program set. A second loop over the 16 channels turns
 * them into strips in channel order. "First" means first in track order, not in song time.
 */
#include "engine/MixerParts.h"

#include <array>
#include <optional>

#include "song/MidiNames.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

std::vector<MixerPart> MixerParts(const TSMF& song) {
  std::array<bool, 16> plays{};
  std::array<std::string, 16> trackName;
  std::array<std::optional<uint8_t>, 16> program;
  for (int t = 1; t <= song.NumTracks; ++t) {
    const R_ONE_TRACK& track = song.Tracks[t];
    for (const R_MIDI_EVENT* e = track.FirstEvent; e != nullptr && e < track.WritePos && e->Message != 0;
         ++e) {
      const uint32_t status = e->Message & 0xF0;
      const uint32_t channel = e->Message & 0x0F;
      if (status == 0xC0 && !program[channel])
        program[channel] = static_cast<uint8_t>(e->Message >> 8 & 0x7F);
      // A note-on with velocity 0 ends a note, so it does not earn the channel a strip.
      if (status != 0x90 || (e->Message >> 16 & 0x7F) == 0) continue;
      if (!plays[channel]) trackName[channel] = track.TrackName;
      plays[channel] = true;
    }
  }
  std::vector<MixerPart> parts;
  for (uint8_t c = 0; c < 16; ++c) {
    if (!plays[c]) continue;
    std::string name = trackName[c];
    // "-" is how the track view marks a track without a name.
    if (name.empty() || name == "-")
      name = c == 9 ? DrumKitName(program[c].value_or(0)) : GMProgramName(program[c].value_or(0));
    parts.push_back({c, std::move(name)});
  }
  return parts;
}

}  // namespace zelbrin
