#include "app/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zelbrin {

namespace {
// "key=value" with the key compared as written; a line without '=' is no entry.
bool SplitEntry(const QString& line, QString& key, QString& value) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return false;
  key = line.left(eq).trimmed();
  value = line.mid(eq + 1);
  return true;
}

bool IsSectionHeader(const QString& line, QString& name) {
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']')) return false;
  name = t.mid(1, t.size() - 2);
  return true;
}
}  // namespace

bool IniFile::Load(const QString& path) {
  sections.clear();
  sections.push_back(Section{});
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString text = QString::fromUtf8(file.readAll());
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    QString name;
    if (IsSectionHeader(line, name))
      sections.push_back(Section{name, {}});
    else
      sections.back().lines.append(line);
  }
  // The split leaves one empty piece behind the last line end.
  for (Section& s : sections)
    while (!s.lines.isEmpty() && s.lines.back().isEmpty()) s.lines.removeLast();
  return true;
}

bool IniFile::Save(const QString& path, const std::function<void()>& beforeCommit) const {
  QByteArray bytes;
  for (const Section& s : sections) {
    if (s.name.isEmpty() && s.lines.isEmpty()) continue;
    if (!s.name.isEmpty()) bytes += "[" + s.name.toUtf8() + "]\r\n";
    for (const QString& line : s.lines) bytes += line.toUtf8() + "\r\n";
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  if (beforeCommit) beforeCommit();
  return file.commit();
}

IniFile::Section* IniFile::Find(const QString& name) {
  for (Section& s : sections)
    if (!s.name.isEmpty() && s.name == name) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::Find(const QString& name) const {
  for (const Section& s : sections)
    if (!s.name.isEmpty() && s.name == name) return &s;
  return nullptr;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
  const Section* s = Find(section);
  if (s == nullptr) return std::nullopt;
  for (const QString& line : s->lines) {
    QString k, v;
    if (SplitEntry(line, k, v) && k == key) return v;
  }
  return std::nullopt;
}

int IniFile::IntValue(const QString& section, const QString& key, int fallback) const {
  const std::optional<QString> v = Value(section, key);
  if (!v) return fallback;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? n : fallback;
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
  Section* s = Find(section);
  if (s == nullptr) {
    if (sections.empty()) sections.push_back(Section{});
    sections.push_back(Section{section, {}});
    s = &sections.back();
  }
  for (QString& line : s->lines) {
    QString k, v;
    if (SplitEntry(line, k, v) && k == key) {
      line = key + u'=' + value;
      return;
    }
  }
  s->lines.append(key + u'=' + value);
}

void IniFile::EraseSection(const QString& section) {
  std::erase_if(sections, [&](const Section& s) { return !s.name.isEmpty() && s.name == section; });
}

QString SettingsFilePath() {
  const QString exeFolder = QCoreApplication::applicationDirPath();
  const QFileInfo folder(exeFolder);
  if (!exeFolder.isEmpty() && folder.isDir() && folder.isWritable())
    return QDir(exeFolder).filePath(QStringLiteral("Zelbrin.ini"));
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  const QString dir = config + QStringLiteral("/Zelbrin");
  QDir().mkpath(dir);
  return dir + QStringLiteral("/Zelbrin.ini");
}

}  // namespace zelbrin
