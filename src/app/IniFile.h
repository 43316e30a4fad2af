#pragma once
// The settings file: INI layout with keys that may hold blanks, values stored as they are (no
// quoting or escaping), CR LF line ends. Values are bytes (file names need not be UTF-8); the
// lines of sections the program does not change are written back byte for byte.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zelbrin {

QString SettingsFileInUse(const QString& path);

class IniFile {
 public:
  /// Reads path, or the file that holds its settings since it could not be written
  /// (SettingsFileInUse); a missing file reads as empty. False when the file exists but cannot be
  /// read.
  bool Load(const QString& path);
  /// Writes every section to path through a temporary file that replaces it only when complete.
  /// When path cannot be written, the settings go to UserSettingsFile() from then on, this run and
  /// the next ones, and the notice (SetSettingsFallbackNotice) hears of it once.
  /// beforeCommit runs after the content is written and before the replacement (tests crash there).
  bool Save(const QString& path, const std::function<void()>& beforeCommit = {}) const;

  std::optional<QByteArray> Value(const QString& section, const QString& key) const;
  /// The value as a decimal integer; fallback when absent or not a number.
  int IntValue(const QString& section, const QString& key, int fallback) const;
  /// Sets key in section, appending the section or the key where they are missing.
  void SetValue(const QString& section, const QString& key, const QByteArray& value);
  /// Value and SetValue for a key given as bytes (a file name that is not UTF-8).
  std::optional<QByteArray> ValueOfKeyBytes(const QString& section, const QByteArray& key) const;
  void SetValueOfKeyBytes(const QString& section, const QByteArray& key, const QByteArray& value);
  void EraseSection(const QString& section);
  /// The names of the sections, in file order.
  QStringList SectionNames() const;
  /// Removes key (as bytes) from section with its line; nothing when absent.
  void EraseKeyBytes(const QString& section, const QByteArray& key);
  /// Calls take(key, value) for every entry of section in file order, duplicates included.
  void ForEachEntry(const QString& section,
                    const std::function<void(const QByteArray& key, const QByteArray& value)>& take) const;
  /// Replaces section by the given entries, in their order, at the end of the file.
  void SetSectionEntries(const QString& section,
                         const std::vector<std::pair<QByteArray, QByteArray>>& entries);

 private:
  friend QString SettingsFileInUse(const QString& path);
  bool LoadFrom(const QString& file);
  QString SaveTo(const QString& file,
                 const std::function<void()>& beforeCommit) const;  // why not; empty: saved
  struct Section {
    QByteArray name;                // empty: the lines before the first section header
    std::vector<QByteArray> lines;  // as read, each with its own line end (the header first)
    // Key -> index of its first line, so that a section of many thousand entries (a long
    // playlist) is read and written in linear time. Made on the first look-up: a section that is
    // only read through or replaced whole never needs it.
    mutable QHash<QByteArray, size_t> keys;
    mutable bool indexed = false;
  };
  static void Index(const Section& section);
  Section* Find(const QString& name);
  const Section* Find(const QString& name) const;

  std::vector<Section> sections;
};

/// A settings file that could not be written, and where its settings go instead.
struct SettingsFallback {
  QString file;    // the file that could not be written
  QString reason;  // the system's words
  QString now;     // the file written instead
};
/// Called (on the thread that saved) the first time a settings file cannot be written.
void SetSettingsFallbackNotice(std::function<void(const SettingsFallback&)> notice);
/// $XDG_CONFIG_HOME/Zelbrin/Zelbrin.ini: where settings go that cannot be written elsewhere.
QString UserSettingsFile();
/// The file that holds the settings meant for path: UserSettingsFile() once a write to path has
/// failed, in this run or an earlier one (the user's file then names path as the one it
/// replaces); path otherwise.
QString SettingsFileInUse(const QString& path);

/// True for the folders an installed program runs from (/usr/..., /opt/..., /bin, /sbin).
bool IsSystemProgramFolder(const QString& folder);
/// Where the program keeps its files "beside the executable": the executable's folder when it
/// is writable and not a system folder, otherwise $XDG_CONFIG_HOME/Zelbrin/ (created).
QString ProgramDataFolder();
/// The settings file of a program in programFolder: the one beside it when it exists, even if it
/// cannot be written (then the user's file takes over on the first change); otherwise beside the
/// program when that folder is writable and no system folder, else UserSettingsFile(). Either way
/// SettingsFileInUse.
QString SettingsFileFor(const QString& programFolder);
/// SettingsFileFor the folder of the running program.
QString SettingsFilePath();

}  // namespace zelbrin
