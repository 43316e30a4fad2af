#pragma once
// What the program keeps in its settings file: the playlist and the chosen output port.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/Languages.h"
#include "app/PlaylistEntryInfo.h"
#include "engine/PlaylistOptions.h"

namespace zelbrin {

/// Fills playlist from the section "Playlist" (FILES, then PATH 1, PATH 2, ... up to the first
/// missing entry); playlist is emptied first. False when the file exists but cannot be read.
/// Paths are bytes, stored as they are. infos, when given, gets one per entry from INFO k
/// (title, a tab, artist); an entry without one is not known yet.
bool LoadPlaylist(const QString& settingsPath, std::vector<std::string>& playlist,
                  std::vector<PlaylistEntryInfo>* infos = nullptr);
/// Replaces the section "Playlist" by FILES and one PATH k per entry, and INFO k for each entry
/// whose song is known; other sections are kept. The file on disk is either the old or the new
/// one, never a half-written one.
bool SavePlaylist(const QString& settingsPath, const std::vector<std::string>& playlist,
                  const std::vector<PlaylistEntryInfo>* infos = nullptr);

/// The named lists besides the one in "Playlist", each in a section "Playlist:name", and the name
/// of the one in "Playlist" (key Current of the section "Playlists"; empty for the first list).
struct SavedPlaylists {
  QString current;
  QStringList others;
};
SavedPlaylists LoadPlaylistNames(const QString& settingsPath);
/// True for a name a list can be kept under: not empty, no line end, no ']', not taken.
bool IsFreePlaylistName(const QString& settingsPath, const QString& name);
/// Keeps the list in "Playlist" under its name (entries and infos as given), puts the list named
/// next there (empty when there is none) and makes next the current name. With keepCurrent false
/// the current list is dropped instead of kept.
bool SwitchPlaylist(const QString& settingsPath, const std::vector<std::string>& entries,
                    const std::vector<PlaylistEntryInfo>& infos, const QString& next, bool keepCurrent,
                    std::vector<std::string>& nextEntries, std::vector<PlaylistEntryInfo>& nextInfos);
/// Gives the list in "Playlist" another name.
bool RenameCurrentPlaylist(const QString& settingsPath, const QString& name);

/// Repeat, shuffle and gap of auto-play from the section "AutoPlay"; the defaults where a value
/// is missing or out of range.
PlaylistOptions LoadPlaylistOptions(const QString& settingsPath);
bool SavePlaylistOptions(const QString& settingsPath, const PlaylistOptions& options);

/// Name of the output port that the user chose last; empty when none is remembered.
QString LoadOutputPortName(const QString& settingsPath);
/// Remembers the output port by its name in a section of its own.
bool SaveOutputPortName(const QString& settingsPath, const QString& portName);

/// Where users may write and donate, from the section "About" (keys SupportAddress and
/// DonationPage); both empty unless the settings file names them, and then their entries are
/// hidden.
struct AboutContacts {
  QString supportAddress;
  QString donationPage;
};
/// The name of the screen the lyrics screen opens on; empty when none was chosen.
QString LoadLyricsScreenName(const QString& settingsPath);
bool SaveLyricsScreenName(const QString& settingsPath, const QString& screenName);

AboutContacts LoadAboutContacts(const QString& settingsPath);

/// The language the user chose for the window (section "Language", key "Window"); Desktop when
/// none is remembered. A word that names no language counts as Desktop and is reported on
/// standard error with the file's name.
LanguageChoice LoadLanguageChoice(const QString& settingsPath);
bool SaveLanguageChoice(const QString& settingsPath, LanguageChoice choice);

}  // namespace zelbrin

namespace zelbrin {

/// The code page the user chose for the texts of the song file songPath (bytes; section
/// "Encodings", the canonical path as key); empty when none is remembered.
QString LoadSongEncoding(const QString& settingsPath, const std::string& songPath);
/// Remembers the code page chosen for songPath. False, and nothing written, for a path that
/// cannot be a key (see SongSettingsKey) or when the file cannot be written.
bool SaveSongEncoding(const QString& settingsPath, const std::string& songPath, const QString& encoding);

}  // namespace zelbrin

#include "engine/ResetChoice.h"

namespace zelbrin {

struct BuiltInSynthOptions;

/// What the user chose for the built-in synth (section "Synth").
struct SoundFontChoices {
  /// The fonts to play, the bottom of the stack first; empty: the usual search.
  std::vector<std::string> stack;
  /// Fonts the user added to those found, in the order added.
  std::vector<std::string> added;
  bool reverb = true;
  double reverbLevel = -1;  // below 0: FluidSynth's own
  bool chorus = true;
  double chorusLevel = -1;
  int polyphony = 0;  // 0: FluidSynth's own
  int bufferFrames = 0;  // the audio device's buffer; 0: the synth's default
  ResetKind reset = ResetKind::Gm;
  int resetDelayMs = kDefaultResetDelayMs;

  bool operator==(const SoundFontChoices&) const = default;
  /// The synth's options with these choices; a remembered stack that fails gives way to the
  /// search, and a font named by $ZELBRIN_SOUNDFONT plays instead of it.
  void ApplyTo(BuiltInSynthOptions& options) const;
};

/// The choices as remembered; the defaults where nothing (or nothing valid) is.
SoundFontChoices LoadSoundFontChoices(const QString& settingsPath);
bool SaveSoundFontChoices(const QString& settingsPath, const SoundFontChoices& choices);

}  // namespace zelbrin
