#include "app/Settings.h"

#include "app/IniFile.h"
#include "app/SongSettings.h"

namespace zelbrin {

namespace {
const QString kPlaylist = QStringLiteral("Playlist");
const QString kPorts = QStringLiteral("MIDI-Ports");
const QString kOutput = QStringLiteral("Output");

QString PathKey(int k) {
  return QStringLiteral("PATH ") + QString::number(k);
}
}  // namespace

bool LoadPlaylist(const QString& settingsPath, std::vector<std::string>& playlist) {
  playlist.clear();
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  const int count = ini.IntValue(kPlaylist, QStringLiteral("FILES"), 0);
  for (int k = 1; k <= count; ++k) {
    const QByteArray path = ini.Value(kPlaylist, PathKey(k)).value_or(QByteArray());
    if (path.isEmpty()) break;
    playlist.push_back(path.toStdString());
  }
  return true;
}

bool SavePlaylist(const QString& settingsPath, const std::vector<std::string>& playlist) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.EraseSection(kPlaylist);
  ini.SetValue(kPlaylist, QStringLiteral("FILES"),
               QByteArray::number(static_cast<qsizetype>(playlist.size())));
  for (size_t k = 1; k <= playlist.size(); ++k)
    ini.SetValue(kPlaylist, PathKey(static_cast<int>(k)), QByteArray::fromStdString(playlist[k - 1]));
  return ini.Save(settingsPath);
}

namespace {
const QString kAutoPlay = QStringLiteral("AutoPlay");
// As written to the file; the index is the Repeat's.
const char* const kRepeatNames[] = {"Off", "All", "One"};
}  // namespace

PlaylistOptions LoadPlaylistOptions(const QString& settingsPath) {
  PlaylistOptions options;
  IniFile ini;
  if (!ini.Load(settingsPath)) return options;
  const QByteArray repeat = ini.Value(kAutoPlay, QStringLiteral("Repeat")).value_or(QByteArray()).trimmed();
  for (int i = 0; i < 3; ++i)
    if (repeat == kRepeatNames[i]) options.repeat = static_cast<PlaylistSequence::Repeat>(i);
  options.shuffle = ini.IntValue(kAutoPlay, QStringLiteral("Shuffle"), 0) == 1;
  const int gap = ini.IntValue(kAutoPlay, QStringLiteral("GapSeconds"), 0);
  if (gap >= 0 && gap <= kMaxGapSeconds) options.gapSeconds = gap;
  return options;
}

bool SavePlaylistOptions(const QString& settingsPath, const PlaylistOptions& options) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(kAutoPlay, QStringLiteral("Repeat"), kRepeatNames[static_cast<int>(options.repeat)]);
  ini.SetValue(kAutoPlay, QStringLiteral("Shuffle"), options.shuffle ? "1" : "0");
  ini.SetValue(kAutoPlay, QStringLiteral("GapSeconds"), QByteArray::number(options.gapSeconds));
  return ini.Save(settingsPath);
}

QString LoadOutputPortName(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  return QString::fromUtf8(ini.Value(kPorts, kOutput).value_or(QByteArray()));
}

bool SaveOutputPortName(const QString& settingsPath, const QString& portName) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(kPorts, kOutput, portName.toUtf8());
  return ini.Save(settingsPath);
}

QString LoadLyricsScreenName(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  return QString::fromUtf8(
      ini.Value(QStringLiteral("LyricsScreen"), QStringLiteral("Screen")).value_or(QByteArray()));
}

bool SaveLyricsScreenName(const QString& settingsPath, const QString& screenName) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(QStringLiteral("LyricsScreen"), QStringLiteral("Screen"), screenName.toUtf8());
  return ini.Save(settingsPath);
}

AboutContacts LoadAboutContacts(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  const QString section = QStringLiteral("About");
  return {
      QString::fromUtf8(ini.Value(section, QStringLiteral("SupportAddress")).value_or(QByteArray()))
          .trimmed(),
      QString::fromUtf8(ini.Value(section, QStringLiteral("DonationPage")).value_or(QByteArray())).trimmed()};
}

}  // namespace zelbrin

namespace zelbrin {

namespace {
const QString kEncodings = QStringLiteral("Encodings");
}  // namespace

QString LoadSongEncoding(const QString& settingsPath, const std::string& songPath) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  if (key.isEmpty() || !ini.Load(settingsPath)) return {};
  return QString::fromUtf8(ini.ValueOfKeyBytes(kEncodings, key).value_or(QByteArray()).trimmed());
}

bool SaveSongEncoding(const QString& settingsPath, const std::string& songPath, const QString& encoding) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  if (key.isEmpty() || !ini.Load(settingsPath)) return false;
  ini.SetValueOfKeyBytes(kEncodings, key, encoding.toUtf8());
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
