#pragma once
// The settings file: INI layout with keys that may hold blanks, values stored as they are (no
// quoting or escaping), CR LF line ends; sections the program does not know are kept verbatim.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zelbrin {

class IniFile {
 public:
  /// Reads path; a missing file reads as empty. False when the file exists but cannot be read.
  bool Load(const QString& path);
  /// Writes every section to path through a temporary file that replaces it only when complete.
  /// beforeCommit runs after the content is written and before the replacement (tests crash there).
  bool Save(const QString& path, const std::function<void()>& beforeCommit = {}) const;

  std::optional<QString> Value(const QString& section, const QString& key) const;
  /// The value as a decimal integer; fallback when absent or not a number.
  int IntValue(const QString& section, const QString& key, int fallback) const;
  /// Sets key in section, appending the section or the key where they are missing.
  void SetValue(const QString& section, const QString& key, const QString& value);
  void EraseSection(const QString& section);

 private:
  struct Section {
    QString name;       // empty: the lines before the first section header
    QStringList lines;  // as read, without line ends
  };
  Section* Find(const QString& name);
  const Section* Find(const QString& name) const;

  std::vector<Section> sections;
};

/// The settings file "Zelbrin.ini": beside the executable when that folder is writable,
/// otherwise in $XDG_CONFIG_HOME/Zelbrin/ (created when needed).
QString SettingsFilePath();

}  // namespace zelbrin
