/*
 * Turns command-line text into track and sound settings in two stages. While the parser runs,
 * validators refuse bad values and the choices structs are filled; afterwards the Apply functions
 * and ChosenReset carry those choices over to a loaded song, the shared playback state or the
 * synth's options. Lists and channel settings are parsed twice, once to check and once to store,
 * by the same helper. The choices structs are bound by reference, so they must outlive the parse.
 */
#include "cli/SongOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/TrackAudible.h"
#include "song/MelodyPart.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin::cli {

// Takes the whole text or nothing: "12x" and an empty text are refused, while leading blanks and a
// sign pass, as strtol allows them. value is written only on success.
bool ParseInt(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Numbers are appended as they are read, so "2,x" returns false with 2 already in tracks. Callers
// that need all or nothing check with a scratch vector first. Duplicates are kept.
bool ParseTrackList(const char* text, std::vector<int>& tracks) {
  std::string list(text);
  size_t start = 0;
  // The <= lets a trailing comma be seen: for "2," the second pass starts at 2, the size of the
  // list, and finds an empty item, which ParseInt refuses. An empty text fails the same way.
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
  // Parses into a scratch vector, so a refused list leaves nothing behind in tracks.
  const CLI::Validator trackList(
      [](std::string& text) {
        std::vector<int> parsed;
        return ParseTrackList(text.c_str(), parsed)
                   ? std::string()
                   : "takes track numbers from 1 to " + std::to_string(kMaxTracks) + " such as 2,3, not " +
                         text;
      },
      "");
  // One value per occurrence, with all occurrences kept: "--mute 2 --mute 3,4" leaves 2, 3, 4. The
  // each step ignores ParseTrackList's result, so it relies on the check placed before it.
  command.add_option(name, what)
      ->type_name("T,T")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(trackList)
      ->each([&tracks](const std::string& text) { ParseTrackList(text.c_str(), tracks); });
}

}  // namespace

void AddTrackChoiceOptions(CLI::App& command, TrackChoices& choices) {
  // This range also keeps the later narrowing to int8_t in ApplyTrackChoices lossless.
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
  command.add_flag(
      "--no-melody", choices.noMelody,
      "mute the melody part, the track whose notes fall on the lyrics (zelbrin-cli info names it)");
}

// Call it after the song is loaded, since it needs the track count. The solo list is tested before
// anything is stored, so a false return leaves the song and the shared playback state as they
// were.
bool ApplyTrackChoices(TSMF& song, const TrackChoices& choices) {
  for (int t : choices.solo) {
    if (t > song.NumTracks) {
      std::fprintf(stderr, "zelbrin-cli: --solo %d: the song has %d track%s\n", t, song.NumTracks,
                   song.NumTracks == 1 ? "" : "s");
      return false;
    }
  }
  song.Transpose.store(static_cast<int8_t>(choices.transpose));
  // Tracks are numbered from 1, as on the command line. Clearing every flag first makes the result
  // depend on the choices alone, not on what was set before.
  for (int n = 1; n <= song.NumTracks; ++n) {
    song.Tracks[n].Mute.store(false);
    song.Tracks[n].Solo.store(false);
  }
  // Muting a track the song does not have changes nothing.
  for (int t : choices.mute) {
    if (t <= song.NumTracks) song.Tracks[t].Mute.store(true);
  }
  if (choices.noMelody) {
    // A song without a sung part plays whole: the singer hears that nothing was taken away.
    if (const std::optional<MelodyPart> melody = FindMelodyPart(song))
      song.Tracks[melody->Track].Mute.store(true);
    else
      std::fprintf(stderr, "zelbrin-cli: --no-melody: no melody part found, nothing muted\n");
  }
  for (int t : choices.solo) song.Tracks[t].Solo.store(true);
  // Computed from the flags just stored, so it has to come after the solo loop; with no --solo it
  // resets an earlier value.
  AnySolo.store(AnyTrackSoloed(song));
  TempoPercent.store(ClampedTempo(static_cast<uint32_t>(choices.tempo)));
  return true;
}

namespace {

// on, off, or a level from 0 to top, as FluidSynth takes it.
bool ParseEffect(const std::string& text, double top, bool& on, double& level) {
  // -1 stands for no level given and remains for "on" and "off". A number replaces it and counts
  // as on, so "0" gives on with level 0.
  level = -1;
  on = text != "off";
  if (text == "on" || text == "off") return true;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The range test is written as a negated "inside" so that NaN, which strtod accepts as text, is
  // refused too: every comparison with it is false.
  if (text.empty() || *end != '\0' || !(parsed >= 0 && parsed <= top)) return false;
  level = parsed;
  return true;
}

CLI::Validator EffectValidator(double top) {
  return CLI::Validator(
      [top](std::string& text) {
        bool on = false;
        double level = 0;
        return ParseEffect(text, top, on, level)
                   ? std::string()
                   : "takes on, off or a level from 0 to " + CLI::detail::to_string(top) + ", not " + text;
      },
      "");
}

// CH=V: a channel 1..16 and a value from low to high; false for anything else.
bool ParseChannelValue(const std::string& text, int low, int high, int& channel, int& value) {
  // Splits at the first equals sign. "1=2=3" leaves "2=3" as the value, and "=5" leaves an empty
  // channel; ParseInt refuses both.
  const size_t eq = text.find('=');
  return eq != std::string::npos && ParseInt(text.substr(0, eq).c_str(), 1, 16, channel) &&
         ParseInt(text.substr(eq + 1).c_str(), low, high, value);
}

// --volume and --program become the messages they send, kept in the order given.
void AddChannelSetting(CLI::App& command, const std::string& name, const std::string& typeName,
                       const std::string& what, int low, int high, std::vector<uint32_t>& messages,
                       uint32_t (*message)(int channel, int value)) {
  // low and high are captured by value because the validator runs during the parse, long after
  // this call has ended.
  const CLI::Validator check(
      [low, high](std::string& text) {
        int channel = 0, value = 0;
        return ParseChannelValue(text, low, high, channel, value)
                   ? std::string()
                   : "takes CH=V, a channel 1 to 16 and a value " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + text;
      },
      "");
  command.add_option(name, what)
      ->type_name(typeName)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(check)
      ->each([low, high, &messages, message](const std::string& text) {
        // Channels are 1 to 16 for the user but 0 to 15 in the message, hence the channel - 1
        // below.
        int channel = 0, value = 0;
        if (ParseChannelValue(text, low, high, channel, value))
          messages.push_back(message(channel - 1, value));
      });
}

}  // namespace

void AddSoundChoiceOptions(CLI::App& command, SoundChoices& choices) {
  command
      .add_option("--soundfont", choices.soundFonts,
                  "sound font of the built-in synth (default: as the player finds one); more than once for a "
                  "stack, each font over those before it")
      ->type_name("FILE")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command
      .add_option("--reset", choices.reset,
                  "reset sent before the song: gm, gm2, gs, xg, none, or file (the "
                  "song's own first reset, GM when it has none)")
      ->type_name("KIND")
      ->check(CLI::IsMember({"gm", "gm2", "gs", "xg", "none", "file"}));
  // Kept as text and parsed again in ApplySoundChoices, which ignores the parse result. The upper
  // limits here, 1 for reverb and 10 for chorus, must therefore match the ones used there.
  command
      .add_option("--reverb", choices.reverb,
                  "reverb of the built-in synth: on, off or a level 0..1 (on: 0.9)")
      ->type_name("on|off|LEVEL")
      ->check(EffectValidator(1));
  command
      .add_option("--chorus", choices.chorus,
                  "chorus of the built-in synth: on, off or a level 0..10 (on: 2)")
      ->type_name("on|off|LEVEL")
      ->check(EffectValidator(10));
  // In ms, as the window offers it.
  command
      .add_option(
          "--buffer", choices.bufferMs,
          "audio buffer of the built-in synth in ms, 1 to 186 (default 5.8 at 44.1 kHz, to the "
          "nearest block of 64 frames, at least two); underruns double it. A rendered file is the same "
          "whatever it is")
      ->type_name("MS")
      ->check(CLI::Range(1.0, 186.0));
  // Packs the message with the status in the lowest byte, then the controller, then the value:
  // "2=100" becomes 0x6407B1.
  AddChannelSetting(command, "--volume", "CH=V", "channel volume (controller 7, 0..127) sent after the reset",
                    0, 127, choices.channelMessages, [](int channel, int value) {
                      return static_cast<uint32_t>(0xB0 | channel | 7 << 8 | value << 16);
                    });
  // Programs count from 1 for the user and from 0 in the message: "10=17" becomes 0x10C9, status
  // 0xC9 with program byte 16.
  AddChannelSetting(
      command, "--program", "CH=P", "program (1..128, as GM lists number them) sent after the reset", 1, 128,
      choices.channelMessages,
      [](int channel, int value) { return static_cast<uint32_t>(0xC0 | channel | (value - 1) << 8); });
}

// Options that were not given leave their fields in options untouched. sampleRate must already be
// set, because the buffer is worked out from it: 5.8 ms at 44100 Hz is 3.997 blocks, rounded to 4,
// so 256 frames.
void ApplySoundChoices(const SoundChoices& choices, BuiltInSynthOptions& options) {
  // A single font goes to soundFonts, and two or more go to fontStack in the order given; only one
  // of the two fields is written.
  if (choices.soundFonts.size() == 1) options.soundFonts = choices.soundFonts;
  if (choices.soundFonts.size() > 1) options.fontStack = choices.soundFonts;
  if (!choices.reverb.empty()) ParseEffect(choices.reverb, 1, options.reverb, options.reverbLevel);
  if (!choices.chorus.empty()) ParseEffect(choices.chorus, 10, options.chorus, options.chorusLevel);
  // To the nearest block, so that the figures the window shows (7.3 ms: 320 frames) give their
  // own buffer rather than the next one up.
  if (choices.bufferMs > 0)
    options.bufferFrames =
        64 * static_cast<int>(std::lround(choices.bufferMs * options.sampleRate / 64000.0));
}

// An empty result means that --reset was not given, which the caller can tell apart from an
// explicit "none". Other names were already limited by the IsMember check.
std::optional<ResetKind> ChosenReset(const SoundChoices& choices) {
  if (choices.reset.empty()) return std::nullopt;
  return ResetKindNamed(choices.reset);
}

}  // namespace zelbrin::cli
