#include "app/Settings.h"

#include <algorithm>
#include <cstdlib>

#include "app/IniFile.h"
#include "app/SongSettings.h"
#include "platform/BuiltInSynth.h"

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

namespace zelbrin {

namespace {
const QString kSynth = QStringLiteral("Synth");

std::vector<std::string> NumberedValues(const IniFile& ini, const QString& prefix) {
  std::vector<std::string> values;
  for (int k = 1;; ++k) {
    const std::optional<QByteArray> value = ini.Value(kSynth, prefix + QString::number(k));
    if (!value || value->isEmpty()) return values;
    values.push_back(value->toStdString());
  }
}

// Written whole: entries beyond the new count would otherwise come back.
void SetNumberedValues(IniFile& ini, const QString& prefix, const std::vector<std::string>& values,
                       size_t before) {
  for (size_t k = 0; k < std::max(values.size(), before); ++k) {
    const QString key = prefix + QString::number(k + 1);
    if (k < values.size()) {
      ini.SetValue(kSynth, key, QByteArray::fromStdString(values[k]));
    } else {
      ini.EraseKeyBytes(kSynth, key.toUtf8());
    }
  }
}

double LevelValue(const IniFile& ini, const QString& key, double high) {
  bool ok = false;
  const double level = QString::fromUtf8(ini.Value(kSynth, key).value_or(QByteArray())).toDouble(&ok);
  return ok && level >= 0 && level <= high ? level : -1;
}
}  // namespace

void SoundFontChoices::ApplyTo(BuiltInSynthOptions& options) const {
  // A font named for this start goes before what was remembered, as it goes before the search.
  const char* named = std::getenv("ZELBRIN_SOUNDFONT");
  if (named == nullptr || *named == '\0') options.fontStack = stack;
  options.searchAfterStack = true;
  options.reverb = reverb;
  options.reverbLevel = reverbLevel;
  options.chorus = chorus;
  options.chorusLevel = chorusLevel;
  options.polyphony = polyphony;
}

SoundFontChoices LoadSoundFontChoices(const QString& settingsPath) {
  SoundFontChoices choices;
  IniFile ini;
  if (!ini.Load(settingsPath)) return choices;
  choices.stack = NumberedValues(ini, QStringLiteral("Font "));
  choices.added = NumberedValues(ini, QStringLiteral("Added "));
  choices.reverb = ini.IntValue(kSynth, QStringLiteral("Reverb"), 1) != 0;
  choices.reverbLevel = LevelValue(ini, QStringLiteral("ReverbLevel"), 1);
  choices.chorus = ini.IntValue(kSynth, QStringLiteral("Chorus"), 1) != 0;
  choices.chorusLevel = LevelValue(ini, QStringLiteral("ChorusLevel"), 10);
  const int polyphony = ini.IntValue(kSynth, QStringLiteral("Polyphony"), 0);
  choices.polyphony = polyphony >= 1 && polyphony <= 65535 ? polyphony : 0;
  const QByteArray reset = ini.Value(kSynth, QStringLiteral("Reset")).value_or(QByteArray()).trimmed();
  choices.reset = ResetKindNamed(reset.toStdString()).value_or(ResetKind::Gm);
  const int delay = ini.IntValue(kSynth, QStringLiteral("ResetDelay"), kDefaultResetDelayMs);
  choices.resetDelayMs = delay >= 0 && delay <= 2000 ? delay : kDefaultResetDelayMs;
  return choices;
}

bool SaveSoundFontChoices(const QString& settingsPath, const SoundFontChoices& choices) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  SetNumberedValues(ini, QStringLiteral("Font "), choices.stack,
                    NumberedValues(ini, QStringLiteral("Font ")).size());
  SetNumberedValues(ini, QStringLiteral("Added "), choices.added,
                    NumberedValues(ini, QStringLiteral("Added ")).size());
  auto level = [](double value) { return value < 0 ? QByteArray() : QByteArray::number(value, 'g', 4); };
  ini.SetValue(kSynth, QStringLiteral("Reverb"), choices.reverb ? "1" : "0");
  ini.SetValue(kSynth, QStringLiteral("ReverbLevel"), level(choices.reverbLevel));
  ini.SetValue(kSynth, QStringLiteral("Chorus"), choices.chorus ? "1" : "0");
  ini.SetValue(kSynth, QStringLiteral("ChorusLevel"), level(choices.chorusLevel));
  ini.SetValue(kSynth, QStringLiteral("Polyphony"), QByteArray::number(choices.polyphony));
  ini.SetValue(kSynth, QStringLiteral("Reset"), ResetKindName(choices.reset));
  ini.SetValue(kSynth, QStringLiteral("ResetDelay"), QByteArray::number(choices.resetDelayMs));
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
