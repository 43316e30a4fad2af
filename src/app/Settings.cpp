/*
 * Reads and writes the player's choices in one INI file: playlists, auto-play options, output
 * port, lyrics screen, language, song encodings and synth settings. Nothing is cached: each load
 * or save opens the file through an IniFile of its own. A save loads the file, changes its entries
 * in memory and writes the whole back, giving up before the write if the load failed. The load
 * functions check what they find, so a missing or unusable value gives a default instead of an
 * error. The list in use lies in "Playlist", and SwitchPlaylist moves lists between there and
 * sections of their own.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/IniFile.h"
#include "app/SongSettings.h"
#include "platform/BuiltInSynth.h"

namespace zelbrin {

namespace {
const QString kPlaylist = QStringLiteral("Playlist");
const QString kPorts = QStringLiteral("MIDI-Ports");
const QString kOutput = QStringLiteral("Output");

// A line break inside a title would end the INI entry early, and a tab would be taken for the one
// between title and artist. Each is replaced by one blank; working on bytes is fine for UTF-8,
// whose multi-byte characters contain no such values.
QByteArray OneLine(const std::string& text) {
  QByteArray line = QByteArray::fromStdString(text);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return line;
}

// k of "PATH k" or "INFO k" (as written, from 1); 0 for any other key.
int EntryNumber(const QByteArray& key, const char* prefix) {
  if (!key.startsWith(prefix)) return 0;
  bool ok = false;
  // "PATH 12" leaves "12" and gives 12; "PATH x", "PATH 0" and "PATH -3" give 0. Callers rely on
  // this when they use k - 1 as an index.
  const int k = key.mid(static_cast<qsizetype>(std::strlen(prefix))).toInt(&ok);
  return ok && k > 0 ? k : 0;
}

// One pass over the section's lines: a list of 100 000 songs must not cost a look-up per key.
void ReadPlaylistSection(const IniFile& ini, const QString& section, std::vector<std::string>& playlist,
                         std::vector<PlaylistEntryInfo>* infos) {
  playlist.clear();
  if (infos != nullptr) infos->clear();
  std::optional<int> files;
  // Slot k - 1 holds the value of entry k. An empty optional means the key was not seen, which
  // differs from a key seen with an empty value.
  std::vector<std::optional<QByteArray>> paths, infoValues;
  const auto put = [](std::vector<std::optional<QByteArray>>& at, int k, const QByteArray& value) {
    // Far beyond any count is no entry of the list; of two entries with one key the first counts.
    if (k > 10'000'000) return;
    // Entries may stand in any order: PATH 3 read first makes three slots, and the first two wait
    // for their own lines.
    if (at.size() < static_cast<size_t>(k)) at.resize(static_cast<size_t>(k));
    if (!at[static_cast<size_t>(k - 1)]) at[static_cast<size_t>(k - 1)] = value;
  };
  ini.ForEachEntry(section, [&](const QByteArray& key, const QByteArray& value) {
    if (int k = EntryNumber(key, "PATH "); k > 0) {
      put(paths, k, value);
    } else if (k = EntryNumber(key, "INFO "); k > 0) {
      if (infos != nullptr) put(infoValues, k, value);
    } else if (key == "FILES" && !files) {
      // Only the first FILES counts, and one that is not a number counts as 0, which makes the
      // list empty whatever PATH lines there are.
      bool ok = false;
      const int n = value.trimmed().toInt(&ok);
      files = ok ? n : 0;
    }
  });
  // A negative count must become 0 before the cast, or it would turn into a huge unsigned number.
  const size_t count = static_cast<size_t>(std::max(files.value_or(0), 0));
  // The list ends at FILES, at the highest PATH seen or at the first gap, whichever comes first.
  // With FILES=3 and only PATH 1 and PATH 3, just the first song is loaded, so positions in the
  // list always match the numbers in the file.
  for (size_t k = 1; k <= count && k <= paths.size(); ++k) {
    const std::optional<QByteArray>& path = paths[k - 1];
    if (!path || path->isEmpty()) break;
    playlist.push_back(path->toStdString());
    if (infos == nullptr) continue;
    PlaylistEntryInfo info;
    if (k <= infoValues.size() && infoValues[k - 1]) {
      const QByteArray& value = *infoValues[k - 1];
      // The first tab divides title from artist; OneLine has removed tabs from both when writing.
      // A value without a tab is all title.
      const qsizetype tab = value.indexOf('\t');
      info.title = (tab < 0 ? value : value.left(tab)).toStdString();
      if (tab >= 0) info.artist = value.mid(tab + 1).toStdString();
      info.known = true;
    }
    // Pushed for unknown songs too, so that infos stays parallel to playlist.
    infos->push_back(std::move(info));
  }
}

// Builds the complete section and hands it over at once, so old entries of a longer list do not
// survive. infos may be shorter than playlist or absent; such songs just get no INFO. Two songs of
// which only the second is known give FILES=2, PATH 1, PATH 2, INFO 2.
void WritePlaylistSection(IniFile& ini, const QString& section, const std::vector<std::string>& playlist,
                          const std::vector<PlaylistEntryInfo>* infos) {
  std::vector<std::pair<QByteArray, QByteArray>> entries;
  entries.reserve(playlist.size() * 2 + 1);
  entries.emplace_back("FILES", QByteArray::number(static_cast<qsizetype>(playlist.size())));
  for (size_t k = 1; k <= playlist.size(); ++k) {
    entries.emplace_back("PATH " + QByteArray::number(static_cast<qulonglong>(k)),
                         QByteArray::fromStdString(playlist[k - 1]));
    if (infos == nullptr || k > infos->size() || !(*infos)[k - 1].known) continue;
    const PlaylistEntryInfo& info = (*infos)[k - 1];
    entries.emplace_back("INFO " + QByteArray::number(static_cast<qulonglong>(k)),
                         OneLine(info.title) + '\t' + OneLine(info.artist));
  }
  ini.SetSectionEntries(section, entries);
}

// Not to be confused with kPlaylist: this section holds the key Current, the name of the list in
// use. The colon in the prefix below keeps "Playlist" and "Playlists" from being taken for named
// lists.
const QString kPlaylists = QStringLiteral("Playlists");
const QString kNamedPrefix = QStringLiteral("Playlist:");
}  // namespace

bool LoadPlaylist(const QString& settingsPath, std::vector<std::string>& playlist,
                  std::vector<PlaylistEntryInfo>* infos) {
  // Emptied before the file is opened, so a failed load does not leave the caller with the
  // previous songs.
  playlist.clear();
  if (infos != nullptr) infos->clear();
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ReadPlaylistSection(ini, kPlaylist, playlist, infos);
  return true;
}

bool SavePlaylist(const QString& settingsPath, const std::vector<std::string>& playlist,
                  const std::vector<PlaylistEntryInfo>* infos) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  WritePlaylistSection(ini, kPlaylist, playlist, infos);
  return ini.Save(settingsPath);
}

SavedPlaylists LoadPlaylistNames(const QString& settingsPath) {
  SavedPlaylists names;
  IniFile ini;
  if (!ini.Load(settingsPath)) return names;
  // A missing Current and an empty one mean the same: the first list, which has no name. Once
  // switched away from, it is kept under the bare prefix and appears in others as an empty string.
  names.current = QString::fromUtf8(ini.Value(kPlaylists, QStringLiteral("Current")).value_or(QByteArray()));
  for (const QString& section : ini.SectionNames())
    if (section.startsWith(kNamedPrefix)) names.others.append(section.mid(kNamedPrefix.size()));
  return names;
}

bool IsFreePlaylistName(const QString& settingsPath, const QString& name) {
  // The name becomes part of a section header, where ']' or a line end would cut it off. Names
  // with blanks at either end are refused as well.
  if (name.trimmed().isEmpty() || name != name.trimmed() || name.contains(QLatin1Char(']')) ||
      name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
    return false;
  const SavedPlaylists names = LoadPlaylistNames(settingsPath);
  return name != names.current && !names.others.contains(name);
}

bool SwitchPlaylist(const QString& settingsPath, const std::vector<std::string>& entries,
                    const std::vector<PlaylistEntryInfo>& infos, const QString& next, bool keepCurrent,
                    std::vector<std::string>& nextEntries, std::vector<PlaylistEntryInfo>& nextInfos) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  const QString current =
      QString::fromUtf8(ini.Value(kPlaylists, QStringLiteral("Current")).value_or(QByteArray()));
  // Checked before anything is changed. The current list has no section of its own, so with
  // keepCurrent false going on would replace it by an empty one.
  if (next == current) return false;
  // From "Rock" to "Jazz", the given entries go to "Playlist:Rock", then "Playlist:Jazz" moves
  // into "Playlist" and Current becomes "Jazz". The old list is written before the next is read,
  // as reading empties and refills nextEntries and nextInfos.
  if (keepCurrent) WritePlaylistSection(ini, kNamedPrefix + current, entries, &infos);
  // A name without a section yields an empty list; this is how a new list is started.
  ReadPlaylistSection(ini, kNamedPrefix + next, nextEntries, &nextInfos);
  // The list in "Playlist" is kept there only: one home for each list.
  ini.EraseSection(kNamedPrefix + next);
  WritePlaylistSection(ini, kPlaylist, nextEntries, &nextInfos);
  ini.SetValue(kPlaylists, QStringLiteral("Current"), next.toUtf8());
  // The steps above changed only memory and reach the disk together. If this fails, nextEntries
  // and nextInfos are already filled, so the caller must look at the result before using them.
  return ini.Save(settingsPath);
}

bool RenameCurrentPlaylist(const QString& settingsPath, const QString& name) {
  // The current name itself counts as taken, so renaming a list to the name it has returns false.
  // Otherwise only Current changes, since the section "Playlist" does not carry the name.
  if (!IsFreePlaylistName(settingsPath, name)) return false;
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(kPlaylists, QStringLiteral("Current"), name.toUtf8());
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
  // The words are compared exactly, and an unknown one leaves the default. The bound is the length
  // of kRepeatNames, which must keep the order of Repeat, as saving indexes it by the enum's
  // value.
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

// Saving an empty name forgets the choice, because loading treats an empty entry like a missing
// one.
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
  // The order must follow the fields of AboutContacts: both are strings, so a swap would still
  // compile. Trimming makes an entry of blanks count as empty.
  return {
      QString::fromUtf8(ini.Value(section, QStringLiteral("SupportAddress")).value_or(QByteArray()))
          .trimmed(),
      QString::fromUtf8(ini.Value(section, QStringLiteral("DonationPage")).value_or(QByteArray())).trimmed()};
}

LanguageChoice LoadLanguageChoice(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return LanguageChoice::Desktop;
  const std::optional<QByteArray> word = ini.Value(QStringLiteral("Language"), QStringLiteral("Window"));
  // No entry is the normal case and stays silent; only a word that is there but unknown is
  // reported below.
  if (!word) return LanguageChoice::Desktop;
  bool ok = false;
  const LanguageChoice choice = ParseLanguageChoice(QString::fromUtf8(*word), &ok);
  if (!ok)
    std::fprintf(stderr,
                 "zelbrin: %s: [Language] Window=%s is none of de, en, desktop; following the desktop\n",
                 settingsPath.toLocal8Bit().constData(), word->constData());
  return choice;
}

bool SaveLanguageChoice(const QString& settingsPath, LanguageChoice choice) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  ini.SetValue(QStringLiteral("Language"), QStringLiteral("Window"), LanguageChoiceKey(choice).toUtf8());
  return ini.Save(settingsPath);
}

}  // namespace zelbrin

namespace zelbrin {

namespace {
const QString kEncodings = QStringLiteral("Encodings");
}  // namespace

QString LoadSongEncoding(const QString& settingsPath, const std::string& songPath) {
  const QByteArray key = SongSettingsKey(songPath);
  IniFile ini;
  // An empty key means that the path cannot be stored, so the file is not even opened.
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

// There is no count in the file: values are read from 1 up to the first missing or empty one.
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
  // With three values before and one now, the first key is set and the second and third are
  // erased.
  for (size_t k = 0; k < std::max(values.size(), before); ++k) {
    const QString key = prefix + QString::number(k + 1);
    if (k < values.size()) {
      ini.SetValue(kSynth, key, QByteArray::fromStdString(values[k]));
    } else {
      ini.EraseKeyBytes(kSynth, key.toUtf8());
    }
  }
}

// -1 stands for the synth's own level and is returned for a missing, unreadable or out-of-range
// value. With high at 1, "0.6" gives 0.6 and "1.5" gives -1, not 1.
double LevelValue(const IniFile& ini, const QString& key, double high) {
  bool ok = false;
  const double level = QString::fromUtf8(ini.Value(kSynth, key).value_or(QByteArray())).toDouble(&ok);
  return ok && level >= 0 && level <= high ? level : -1;
}
}  // namespace

void SoundFontChoices::ApplyTo(BuiltInSynthOptions& options) const {
  // A font named for this start goes before what was remembered, as it goes before the search.
  const char* named = std::getenv("ZELBRIN_SOUNDFONT");
  // An empty variable counts as unset. When it names a font, options.fontStack stays as the caller
  // had it, while the other choices below still apply.
  if (named == nullptr || *named == '\0') options.fontStack = stack;
  options.searchAfterStack = true;
  options.reverb = reverb;
  options.reverbLevel = reverbLevel;
  options.chorus = chorus;
  options.chorusLevel = chorusLevel;
  options.polyphony = polyphony;
  options.bufferFrames = bufferFrames;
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
  const int buffer = ini.IntValue(kSynth, QStringLiteral("Buffer"), 0);
  choices.bufferFrames = buffer >= 1 && buffer <= BuiltInSynthOptions::kLargestBufferFrames ? buffer : 0;
  const QByteArray reset = ini.Value(kSynth, QStringLiteral("Reset")).value_or(QByteArray()).trimmed();
  choices.reset = ResetKindNamed(reset.toStdString()).value_or(ResetKind::Gm);
  const int delay = ini.IntValue(kSynth, QStringLiteral("ResetDelay"), kDefaultResetDelayMs);
  // Out of range means the default, not the nearest limit: 2500 gives kDefaultResetDelayMs, not
  // 2000.
  choices.resetDelayMs = delay >= 0 && delay <= 2000 ? delay : kDefaultResetDelayMs;
  return choices;
}

bool SaveSoundFontChoices(const QString& settingsPath, const SoundFontChoices& choices) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return false;
  // The old count is read from ini as an argument, before SetNumberedValues changes the entries it
  // counts.
  SetNumberedValues(ini, QStringLiteral("Font "), choices.stack,
                    NumberedValues(ini, QStringLiteral("Font ")).size());
  SetNumberedValues(ini, QStringLiteral("Added "), choices.added,
                    NumberedValues(ini, QStringLiteral("Added ")).size());
  // A level below 0 is written as an empty value, which LevelValue reads back as -1. Others keep
  // four significant digits, so 0.123456 is stored as 0.1235 and no longer compares equal after
  // loading.
  auto level = [](double value) { return value < 0 ? QByteArray() : QByteArray::number(value, 'g', 4); };
  ini.SetValue(kSynth, QStringLiteral("Reverb"), choices.reverb ? "1" : "0");
  ini.SetValue(kSynth, QStringLiteral("ReverbLevel"), level(choices.reverbLevel));
  ini.SetValue(kSynth, QStringLiteral("Chorus"), choices.chorus ? "1" : "0");
  ini.SetValue(kSynth, QStringLiteral("ChorusLevel"), level(choices.chorusLevel));
  ini.SetValue(kSynth, QStringLiteral("Polyphony"), QByteArray::number(choices.polyphony));
  ini.SetValue(kSynth, QStringLiteral("Buffer"), QByteArray::number(choices.bufferFrames));
  ini.SetValue(kSynth, QStringLiteral("Reset"), ResetKindName(choices.reset));
  ini.SetValue(kSynth, QStringLiteral("ResetDelay"), QByteArray::number(choices.resetDelayMs));
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
