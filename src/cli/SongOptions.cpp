#include "cli/SongOptions.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "engine/TrackAudible.h"
#include "song/PlaySpeed.h"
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

namespace {

// A track list is checked as a whole where it enters; each occurrence of the option adds to it.
void AddTrackList(CLI::App& command, const std::string& name, const std::string& what,
                  std::vector<int>& tracks) {
  const CLI::Validator trackList(
      [](std::string& text) {
        std::vector<int> parsed;
        return ParseTrackList(text.c_str(), parsed)
                   ? std::string()
                   : "takes track numbers from 1 to " + std::to_string(kMaxTracks) + " such as 2,3, not " +
                         text;
      },
      "");
  command.add_option(name, what)
      ->type_name("T,T")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(trackList)
      ->each([&tracks](const std::string& text) { ParseTrackList(text.c_str(), tracks); });
}

}  // namespace

void AddTrackChoiceOptions(CLI::App& command, TrackChoices& choices) {
  command.add_option("--transpose", choices.transpose, "semitones, -12..12")
      ->type_name("N")
      ->check(CLI::Range(-12, 12).description(""));
  command
      .add_option("--tempo", choices.tempo,
                  "speed in percent of the song's own tempo, " + std::to_string(kTempoMinPercent) + ".." +
                      std::to_string(kTempoMaxPercent) + " (the pitch stays)")
      ->type_name("PERCENT")
      ->check(
          CLI::Range(static_cast<int>(kTempoMinPercent), static_cast<int>(kTempoMaxPercent)).description(""));
  AddTrackList(command, "--mute", "tracks to mute", choices.mute);
  AddTrackList(command, "--solo", "tracks to solo", choices.solo);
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
  AnySolo.store(AnyTrackSoloed(song));
  TempoPercent.store(ClampedTempo(static_cast<uint32_t>(choices.tempo)));
  return true;
}

}  // namespace zelbrin::cli
