#pragma once
// Options that play and render share: numbers, track lists and how they are put on the song.
#include <optional>
#include <string>
#include <vector>

#include "engine/ResetChoice.h"
#include "platform/BuiltInSynth.h"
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

/// How the sound is set up before the song: the built-in synth's fonts and effects, the reset,
/// and channel volumes and programs sent after it.
struct SoundChoices {
  std::vector<std::string> soundFonts;    // more than one: a stack, each over those before
  std::string reset;                      // empty: none sent, as without the option
  std::string reverb;                     // on, off or a level 0..1
  std::string chorus;                     // on, off or a level 0..10
  double bufferMs = 0;                    // the audio device's buffer; 0: the synth's default
  std::vector<uint32_t> channelMessages;  // --volume and --program, in the order given
};

/// Adds --soundfont, --reset, --reverb, --chorus, --buffer, --volume and --program, checked where
/// they enter.
void AddSoundChoiceOptions(CLI::App& command, SoundChoices& choices);

/// The built-in synth's options for the choices: fonts, reverb, chorus and buffer.
void ApplySoundChoices(const SoundChoices& choices, BuiltInSynthOptions& options);

/// The reset chosen, nothing when none was asked for.
std::optional<ResetKind> ChosenReset(const SoundChoices& choices);

}  // namespace zelbrin::cli
