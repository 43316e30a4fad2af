#pragma once
// What the program keeps in its settings file: the playlist and the chosen output port.
#include <QString>
#include <string>
#include <vector>

#include "engine/PlaylistOptions.h"

namespace zelbrin {

/// Fills playlist from the section "Playlist" (FILES, then PATH 1, PATH 2, ... up to the first
/// missing entry); playlist is emptied first. False when the file exists but cannot be read.
/// Paths are bytes, stored as they are.
bool LoadPlaylist(const QString& settingsPath, std::vector<std::string>& playlist);
/// Replaces the section "Playlist" by FILES and one PATH k per entry; other sections are kept.
/// The file on disk is either the old or the new one, never a half-written one.
bool SavePlaylist(const QString& settingsPath, const std::vector<std::string>& playlist);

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

}  // namespace zelbrin

namespace zelbrin {

/// The code page the user chose for the texts of the song file songPath (bytes; section
/// "Encodings", the canonical path as key); empty when none is remembered.
QString LoadSongEncoding(const QString& settingsPath, const std::string& songPath);
/// Remembers the code page chosen for songPath. False, and nothing written, for a path that
/// cannot be a key (see SongSettingsKey) or when the file cannot be written.
bool SaveSongEncoding(const QString& settingsPath, const std::string& songPath, const QString& encoding);

}  // namespace zelbrin
