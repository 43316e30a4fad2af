/*
 * Turns the settings of one song into a single line of text and back, and keeps that line in an
 * INI file under the song's canonical path. Saving goes from settings through Encode to the file,
 * and loading comes back through Decode, so the two must agree on field names and separators.
 * Loading, saving and forgetting begin alike: build the key, give up if it is empty, then read the
 * file. The two that change something write the file back afterwards.
 */
#include "app/SongSettings.h"

#include <climits>
#include <cstdlib>

#include "app/IniFile.h"
#include "song/PlaySpeed.h"

namespace zelbrin {

namespace {

const QString kSongs = QStringLiteral("Songs");

// A value is read back only within what the player can set; anything else is somebody's edit.
constexpr int kTransposeLimit = 24;
// One minute either way.
constexpr int kOffsetLimitMs = 60000;

// Blank text, stray letters and numbers too big for an int make toInt fail, so they come back as
// nullopt just like a number outside low..high. Both bounds are allowed values.
std::optional<int> Number(const QByteArray& text, int low, int high) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok || n < low || n > high) return std::nullopt;
  return n;
}

// The order of a channel's fields in an entry; blank where the song keeps its own.
int16_t ChannelMix::*const kMixFields[] = {&ChannelMix::volume, &ChannelMix::pan,     &ChannelMix::reverb,
                                           &ChannelMix::chorus, &ChannelMix::program, &ChannelMix::bankMsb,
                                           &ChannelMix::bankLsb};

// A channel's switches after its numbers, as letters; an entry without them has none on.
constexpr struct {
  bool ChannelMix::*flag;
  char letter;
} kMixFlags[] = {{&ChannelMix::locked, 'l'}, {&ChannelMix::muted, 'm'}, {&ChannelMix::soloed, 's'}};

// "1=30,,,,40,,,l 10=,64,,,,,,m master=90": only the channels the mixer changes, counted from 1,
// and the master volume when it is not full.
QByteArray EncodeMixer(const MixerSettings& mixer) {
  // Writing and reading walk the same two tables. A field's position is its only label, so
  // reordering kMixFields would give saved entries another meaning.
  QByteArray text;
  for (size_t c = 0; c < mixer.channels.size(); ++c) {
    const ChannelMix& mix = mixer.channels[c];
    // DecodeMixer starts from default channels, so a channel left out here comes back equal.
    if (mix == ChannelMix{}) continue;
    QByteArray fields;
    for (size_t f = 0; f < std::size(kMixFields); ++f) {
      if (f > 0) fields += ',';
      // A negative number means the song keeps its own value. It leaves a blank between the
      // commas, which holds the place of the later fields.
      if (mix.*kMixFields[f] >= 0) fields += QByteArray::number(mix.*kMixFields[f]);
    }
    // This comma is written even when no switch is on, so the letters are the eighth item, index
    // 7.
    fields += ',';
    for (const auto& [flag, letter] : kMixFlags)
      if (mix.*flag) fields += letter;
    text += (text.isEmpty() ? "" : " ") + QByteArray::number(c + 1) + "=" + fields;
  }
  if (mixer.Master() != kFullMasterVolume)
    text += (text.isEmpty() ? "" : " ") + QByteArray("master=") + QByteArray::number(mixer.Master());
  return text;
}

MixerSettings DecodeMixer(const QByteArray& text) {
  MixerSettings mixer;
  for (const QByteArray& entry : text.split(' ')) {
    const qsizetype equals = entry.indexOf('=');
    // Without "=", indexOf gives -1 and left(-1) is empty, so such an entry matches neither
    // "master" nor a channel number and is skipped.
    if (entry.left(equals) == "master") {
      mixer.master = static_cast<int16_t>(Number(entry.mid(equals + 1), 0, 127).value_or(-1));
      continue;
    }
    // The range 1 to size keeps the index below inside the array.
    const std::optional<int> channel = Number(entry.left(equals), 1, static_cast<int>(mixer.channels.size()));
    if (equals < 0 || !channel) continue;
    const QList<QByteArray> fields = entry.mid(equals + 1).split(',');
    ChannelMix& mix = mixer.channels[*channel - 1];
    // A short entry fills just the fields it has. A blank or a value such as 300 becomes -1, which
    // leaves the song's own value in force.
    for (size_t f = 0; f < std::size(kMixFields) && f < static_cast<size_t>(fields.size()); ++f)
      mix.*kMixFields[f] = static_cast<int16_t>(Number(fields[f], 0, 127).value_or(-1));
    if (fields.size() > static_cast<qsizetype>(std::size(kMixFields)))
      for (const auto& [flag, letter] : kMixFlags) mix.*flag = fields[std::size(kMixFields)].contains(letter);
  }
  return mixer;
}

QByteArray Encode(const SongSettings& s) {
  QByteArray muted;
  // Tracks 2 and 5 give "muted:2 5"; no muted track gives "muted:" with nothing after it.
  for (int track : s.mutedTracks) muted += (muted.isEmpty() ? "" : " ") + QByteArray::number(track);
  return "transpose:" + QByteArray::number(s.transpose) + ";tempo:" + QByteArray::number(s.tempoPercent) +
         ";melody:" + (s.melodyMuted ? "off" : "on") + ";muted:" + muted +
         ";offset:" + QByteArray::number(s.lyricOffsetMs) +
         (s.mixer.Empty() ? QByteArray() : ";mixer:" + EncodeMixer(s.mixer));
}

// Fields that are missing or out of range keep their defaults; unknown fields are skipped, so a
// later version's entries still load.
SongSettings Decode(const QByteArray& value) {
  SongSettings s;
  for (const QByteArray& field : value.split(';')) {
    // Only the first colon divides name from text.
    const qsizetype colon = field.indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = field.left(colon).trimmed();
    const QByteArray text = field.mid(colon + 1).trimmed();
    if (name == "transpose") {
      s.transpose = Number(text, -kTransposeLimit, kTransposeLimit).value_or(s.transpose);
    } else if (name == "tempo") {
      s.tempoPercent = Number(text, static_cast<int>(kTempoMinPercent), static_cast<int>(kTempoMaxPercent))
                           .value_or(s.tempoPercent);
    } else if (name == "melody") {
      // Any text other than "off" leaves the melody on.
      s.melodyMuted = text == "off";
    } else if (name == "muted") {
      for (const QByteArray& track : text.split(' ')) {
        const std::optional<int> n = Number(track, 0, INT_MAX);
        // Keeps the list strictly ascending: "2 5 5 3" is read as 2 and 5. The blank piece from an
        // empty field fails in Number and adds nothing.
        if (n && (s.mutedTracks.empty() || *n > s.mutedTracks.back())) s.mutedTracks.push_back(*n);
      }
    } else if (name == "offset") {
      s.lyricOffsetMs = Number(text, -kOffsetLimitMs, kOffsetLimitMs).value_or(s.lyricOffsetMs);
    } else if (name == "mixer") {
      s.mixer = DecodeMixer(text);
    }
  }
  return s;
}

}  // namespace

std::string CanonicalSongPath(const std::string& name) {
  if (name.empty()) return name;
  // Given a null buffer, realpath allocates the result itself, so it is copied and then released
  // with free.
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string canonical(resolved);
  free(resolved);
  return canonical;
}

QByteArray SongSettingsKey(const std::string& songPath) {
  const QByteArray key = QByteArray::fromStdString(CanonicalSongPath(songPath));
  // An INI key ends at "=" and at the line's end, loses its outer blanks, and a line starting
  // with "[" or ";" is none.
  if (key.isEmpty() || key.contains('=') || key.contains('\r') || key.contains('\n') || key.startsWith('[') ||
      key.startsWith(';') || key.trimmed() != key)
    return {};
  return key;
}

std::optional<SongSettings> LoadSongSettings(const QString& settingsPath, const std::string& songPath) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  if (key.isEmpty() || !ini.Load(settingsPath)) return std::nullopt;
  const std::optional<QByteArray> value = ini.ValueOfKeyBytes(kSongs, key);
  // An entry that exists yields settings even if none of its fields can be used; they are then the
  // defaults.
  if (!value) return std::nullopt;
  return Decode(*value);
}

bool SaveSongSettings(const QString& settingsPath, const std::string& songPath,
                      const SongSettings& settings) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  // Stopping when the file cannot be read keeps it from being written over with this one entry.
  if (key.isEmpty() || !ini.Load(settingsPath)) return false;
  ini.SetValueOfKeyBytes(kSongs, key, Encode(settings));
  return ini.Save(settingsPath);
}

bool ForgetSongSettings(const QString& settingsPath, const std::string& songPath) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  if (key.isEmpty() || !ini.Load(settingsPath)) return false;
  ini.EraseKeyBytes(kSongs, key);
  // The file is written whether or not there was an entry to erase, and the result tells of that
  // write.
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
