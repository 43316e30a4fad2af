#include "app/Settings.h"

#include "app/IniFile.h"

namespace zelbrin {

namespace {
const QString kPlaylist = QStringLiteral("Playlist");
const QString kPorts = QStringLiteral("MIDI-Ports");
const QString kOutput = QStringLiteral("Output");

QString PathKey(int k) {
  return QStringLiteral("PATH ") + QString::number(k);
}
}  // namespace

bool LoadPlaylist(const QString& settingsPath, QStringList& playlist) {
  playlist.clear();
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  const int count = ini.IntValue(kPlaylist, QStringLiteral("FILES"), 0);
  for (int k = 1; k <= count; ++k) {
    const QString path = ini.Value(kPlaylist, PathKey(k)).value_or(QString());
    if (path.isEmpty()) break;
    playlist.append(path);
  }
  return true;
}

bool SavePlaylist(const QString& settingsPath, const QStringList& playlist) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.EraseSection(kPlaylist);
  ini.SetValue(kPlaylist, QStringLiteral("FILES"), QString::number(playlist.size()));
  for (int k = 1; k <= playlist.size(); ++k) ini.SetValue(kPlaylist, PathKey(k), playlist[k - 1]);
  return ini.Save(settingsPath);
}

QString LoadOutputPortName(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  return ini.Value(kPorts, kOutput).value_or(QString());
}

bool SaveOutputPortName(const QString& settingsPath, const QString& portName) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(kPorts, kOutput, portName);
  return ini.Save(settingsPath);
}

AboutContacts LoadAboutContacts(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  const QString section = QStringLiteral("About");
  return {ini.Value(section, QStringLiteral("SupportAddress")).value_or(QString()).trimmed(),
          ini.Value(section, QStringLiteral("DonationPage")).value_or(QString()).trimmed()};
}

}  // namespace zelbrin

namespace zelbrin {

namespace {

const QString kEncodings = QStringLiteral("Encodings");

// An INI key ends at "=" and at the line's end, and a line starting with "[" or ";" is none.
bool UsableAsKey(const QString& path) {
  return !path.isEmpty() && !path.contains(QLatin1Char('=')) && !path.contains(QLatin1Char('\r')) &&
         !path.contains(QLatin1Char('\n')) && !path.startsWith(QLatin1Char('[')) &&
         !path.startsWith(QLatin1Char(';'));
}

}  // namespace

QString LoadSongEncoding(const QString& settingsPath, const QString& songPath) {
  IniFile ini;
  if (!UsableAsKey(songPath) || !ini.Load(settingsPath)) return {};
  return ini.Value(kEncodings, songPath).value_or(QString()).trimmed();
}

bool SaveSongEncoding(const QString& settingsPath, const QString& songPath, const QString& encoding) {
  IniFile ini;
  if (!UsableAsKey(songPath) || !ini.Load(settingsPath)) return false;
  ini.SetValue(kEncodings, songPath, encoding);
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
