#pragma once
// What the player remembers per song file, beside its code page: one entry per file in the
// section "Songs", keyed by the file's canonical path so that every way of naming the file finds
// the same entry.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "engine/MixerSettings.h"

namespace zelbrin {

/// The choices made for one song.
struct SongSettings {
  int transpose = 0;  // semitones
  int tempoPercent = 100;
  bool melodyMuted = false;      // the guide melody is off
  std::vector<int> mutedTracks;  // track numbers as the track list counts them, ascending
  int lyricOffsetMs = 0;
  MixerSettings mixer;

  bool operator==(const SongSettings&) const = default;
};

/// The file's path with symbolic links, "." and ".." resolved and made absolute (bytes); the
/// name as given when the file cannot be found.
std::string CanonicalSongPath(const std::string& name);

/// The settings remembered for the song file songPath (bytes); none when nothing is remembered
/// or the entry cannot be read.
std::optional<SongSettings> LoadSongSettings(const QString& settingsPath, const std::string& songPath);
/// Remembers settings for songPath; false, and nothing written, when the path cannot be a key or
/// the file cannot be written.
bool SaveSongSettings(const QString& settingsPath, const std::string& songPath, const SongSettings& settings);
/// Forgets what is remembered for songPath (the code page stays).
bool ForgetSongSettings(const QString& settingsPath, const std::string& songPath);

/// The key under which songPath's entries are kept; empty for a path that cannot be a key (one
/// holding "=" or a line break, or starting or ending with a blank).
QByteArray SongSettingsKey(const std::string& songPath);

}  // namespace zelbrin
