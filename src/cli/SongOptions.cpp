#include "cli/SongOptions.h"

#include <cstdio>
#include <cstdlib>

#include "song/PlaybackState.h"

namespace zelbrin::cli {

bool ParseInt(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseTrackList(const char* text, std::vector<int>& tracks) {
  std::string list(text);
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int track = 0;
    if (!ParseInt(item.c_str(), 1, kMaxTracks, track)) return false;
    tracks.push_back(track);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool ApplyTrackChoices(TSMF& song, const TrackChoices& choices) {
  for (int t : choices.solo) {
    if (t > song.NumTracks) {
      std::fprintf(stderr, "zelbrin-cli: --solo %d: the song has %d track%s\n", t, song.NumTracks,
                   song.NumTracks == 1 ? "" : "s");
      return false;
    }
  }
  song.Transpose.store(static_cast<int8_t>(choices.transpose));
  for (int n = 1; n <= song.NumTracks; ++n) {
    song.Tracks[n].Mute.store(false);
    song.Tracks[n].Solo.store(false);
  }
  // Muting a track the song does not have changes nothing.
  for (int t : choices.mute) {
    if (t <= song.NumTracks) song.Tracks[t].Mute.store(true);
  }
  for (int t : choices.solo) song.Tracks[t].Solo.store(true);
  AnySolo.store(!choices.solo.empty());
  return true;
}

}  // namespace zelbrin::cli
