#pragma once
// Options that play and render share: numbers, track lists and how they are put on the song.
#include <string>
#include <vector>

#include "song/ReadWriteSMF.h"

namespace CLI {
class App;
}

namespace zelbrin::cli {

/// A decimal integer from low to high, the whole text.
bool ParseInt(const char* text, int low, int high, int& value);
/// Track numbers separated by commas, such as 2,3.
bool ParseTrackList(const char* text, std::vector<int>& tracks);

struct TrackChoices {
  int transpose = 0;
  int tempo = 100;  // percent of the song's own tempo
  std::vector<int> mute;
  std::vector<int> solo;
  bool noMelody = false;  // mute the part that sings the lyrics
};

/// Adds --transpose, --tempo, --mute and --solo, which play and render share, filling choices. Options
/// that change how a song plays belong here, so that both commands get them.
void AddTrackChoiceOptions(CLI::App& command, TrackChoices& choices);

/// Sets the song's transposition, mutes and solos (and AnySolo, TempoPercent); false, with a message, for a
/// soloed track the song does not have, which would play silence.
bool ApplyTrackChoices(TSMF& song, const TrackChoices& choices);

}  // namespace zelbrin::cli
