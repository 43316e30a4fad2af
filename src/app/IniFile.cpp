#include "app/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zelbrin {

namespace {
QByteArray WithoutLineEnd(const QByteArray& line) {
  QByteArray t = line;
  // The order matters: '\n' goes first, so that the '\r' of a CR LF end is then last and goes too.
  if (t.endsWith('\n')) t.chop(1);
  if (t.endsWith('\r')) t.chop(1);
  return t;
}

// "key=value" with the key compared as written; a line without '=' is no entry.
bool SplitEntry(const QByteArray& line, QByteArray& key, QByteArray& value) {
  const QByteArray t = WithoutLineEnd(line);
  const qsizetype eq = t.indexOf('=');
  if (eq < 0) return false;
  key = t.left(eq).trimmed();
  // Split at the first '=', so "a=b=c" has the value "b=c"; blanks in the value are kept, those
  // round the key are not.
  value = t.mid(eq + 1);
  return true;
}

bool IsSectionHeader(const QByteArray& line, QByteArray& name) {
  const QByteArray t = line.trimmed();
  if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']')) return false;
  name = t.mid(1, t.size() - 2);
  return true;
}
}  // namespace

namespace {
const QString kSettingsSection = QStringLiteral("Settings");
const QString kReplacesKey = QStringLiteral("Replaces");

// Settings files that could not be written -> the file written instead; the known answers of
// SettingsFileInUse, "" where the file is its own. The user-interface thread alone saves.
QHash<QString, QString>& InUse() {
  static QHash<QString, QString> files;
  return files;
}

std::function<void(const SettingsFallback&)>& Notice() {
  static std::function<void(const SettingsFallback&)> notice;
  return notice;
}

QString Absolute(const QString& path) {
  return QFileInfo(path).absoluteFilePath();
}
}  // namespace

void SetSettingsFallbackNotice(std::function<void(const SettingsFallback&)> notice) {
  Notice() = std::move(notice);
}

QString UserSettingsFile() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/Zelbrin/Zelbrin.ini");
}

QString SettingsFileInUse(const QString& path) {
  const QString wanted = Absolute(path);
  const QString user = UserSettingsFile();
  if (wanted == Absolute(user)) return path;
  const auto known = InUse().constFind(wanted);
  if (known != InUse().constEnd()) return known.value().isEmpty() ? path : known.value();
  // An earlier run could not write path: the user's file says it stands in for it.
  IniFile userFile;
  QString inUse;
  if (QFileInfo::exists(user) && userFile.LoadFrom(user) &&
      QFile::decodeName(userFile.Value(kSettingsSection, kReplacesKey).value_or(QByteArray())) == wanted)
    inUse = user;
  InUse().insert(wanted, inUse);
  return inUse.isEmpty() ? path : inUse;
}

bool IniFile::Load(const QString& path) {
  return LoadFrom(SettingsFileInUse(path));
}

bool IniFile::LoadFrom(const QString& path) {
  sections.clear();
  sections.push_back(Section{});
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  qsizetype from = 0;
  while (from < bytes.size()) {
    const qsizetype nl = bytes.indexOf('\n', from);
    const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
    const QByteArray line = bytes.mid(from, end - from);
    from = end;
    QByteArray name;
    if (IsSectionHeader(line, name)) sections.push_back(Section{name, {}, {}});
    sections.back().lines.push_back(line);
  }
  return true;
}

void IniFile::Index(const Section& section) {
  if (section.indexed) return;
  section.keys.clear();
  section.keys.reserve(static_cast<qsizetype>(section.lines.size()));
  // The header is never an entry; of two entries with one key the first counts.
  for (size_t i = section.name.isEmpty() ? 0 : 1; i < section.lines.size(); ++i) {
    QByteArray k, v;
    if (SplitEntry(section.lines[i], k, v) && !section.keys.contains(k)) section.keys.insert(k, i);
  }
  section.indexed = true;
}

bool IniFile::Save(const QString& path, const std::function<void()>& beforeCommit) const {
  const QString target = SettingsFileInUse(path);
  const QString reason = SaveTo(target, beforeCommit);
  if (reason.isEmpty()) return true;
  const QString user = UserSettingsFile();
  if (Absolute(target) == Absolute(user)) return false;
  // What could not be written goes to the user's file, which names the file it stands in for so
  // that the next start reads it first.
  IniFile copy = *this;
  copy.SetValue(kSettingsSection, kReplacesKey, QFile::encodeName(Absolute(path)));
  QDir().mkpath(QFileInfo(user).absolutePath());
  if (!copy.SaveTo(user, beforeCommit).isEmpty()) return false;
  InUse().insert(Absolute(path), user);
  if (Notice()) Notice()({path, reason, user});
  return true;
}

QString IniFile::SaveTo(const QString& path, const std::function<void()>& beforeCommit) const {
  QByteArray bytes;
  for (const Section& s : sections) {
    for (const QByteArray& line : s.lines) {
      // A last line without its line end must not run into the next section's header.
      if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += "\r\n";
      bytes += line;
    }
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (beforeCommit) beforeCommit();
  if (!file.commit()) return file.errorString();
  return {};
}

// Returns the first section of that name, or null. The pointer goes into the vector, so adding or
// erasing a section can make it invalid.
IniFile::Section* IniFile::Find(const QString& name) {
  const QByteArray wanted = name.toUtf8();
  for (Section& s : sections)
    if (!s.name.isEmpty() && s.name == wanted) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::Find(const QString& name) const {
  const QByteArray wanted = name.toUtf8();
  for (const Section& s : sections)
    if (!s.name.isEmpty() && s.name == wanted) return &s;
  return nullptr;
}

std::optional<QByteArray> IniFile::Value(const QString& section, const QString& key) const {
  return ValueOfKeyBytes(section, key.toUtf8());
}

std::optional<QByteArray> IniFile::ValueOfKeyBytes(const QString& section, const QByteArray& key) const {
  const Section* s = Find(section);
  if (s == nullptr) return std::nullopt;
  Index(*s);
  const auto at = s->keys.constFind(key);
  if (at == s->keys.constEnd()) return std::nullopt;
  QByteArray k, v;
  SplitEntry(s->lines[at.value()], k, v);
  return v;
}

int IniFile::IntValue(const QString& section, const QString& key, int fallback) const {
  const std::optional<QByteArray> v = Value(section, key);
  if (!v) return fallback;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? n : fallback;
}

void IniFile::SetValue(const QString& section, const QString& key, const QByteArray& value) {
  SetValueOfKeyBytes(section, key.toUtf8(), value);
}

void IniFile::SetValueOfKeyBytes(const QString& section, const QByteArray& wanted, const QByteArray& value) {
  Section* s = Find(section);
  if (s == nullptr) {
    if (sections.empty()) sections.push_back(Section{});
    const QByteArray name = section.toUtf8();
    sections.push_back(Section{name, {"[" + name + "]\r\n"}, {}});
    s = &sections.back();
  }
  Index(*s);
  const QByteArray entry = wanted + '=' + value + "\r\n";
  const auto found = s->keys.constFind(wanted);
  if (found != s->keys.constEnd()) {
    s->lines[found.value()] = entry;
    return;
  }
  // After the last entry, not after the empty lines that end the section. No entry lies behind
  // that place, so the indexes of the others stay.
  size_t at = s->lines.size();
  while (at > 1 && WithoutLineEnd(s->lines[at - 1]).trimmed().isEmpty()) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  s->keys.insert(wanted, at);
}

QStringList IniFile::SectionNames() const {
  QStringList names;
  for (const Section& s : sections)
    if (!s.name.isEmpty()) names.append(QString::fromUtf8(s.name));
  return names;
}

void IniFile::EraseSection(const QString& section) {
  const QByteArray wanted = section.toUtf8();
  // Removes every section of that name, while Find sees only the first.
  std::erase_if(sections, [&](const Section& s) { return !s.name.isEmpty() && s.name == wanted; });
}

void IniFile::EraseKeyBytes(const QString& section, const QByteArray& key) {
  Section* s = Find(section);
  if (s == nullptr) return;
  Index(*s);
  const auto found = s->keys.constFind(key);
  if (found == s->keys.constEnd()) return;
  s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(found.value()));
  // The lines behind it moved up by one; later duplicates of the key become the first.
  s->indexed = false;
}

void IniFile::ForEachEntry(
    const QString& section,
    const std::function<void(const QByteArray& key, const QByteArray& value)>& take) const {
  const Section* s = Find(section);
  if (s == nullptr) return;
  for (size_t i = 1; i < s->lines.size(); ++i) {
    QByteArray k, v;
    if (SplitEntry(s->lines[i], k, v)) take(k, v);
  }
}

void IniFile::SetSectionEntries(const QString& section,
                                const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
  // As EraseSection then SetValue would have it: the section comes anew at the end of the file.
  EraseSection(section);
  if (sections.empty()) sections.push_back(Section{});
  const QByteArray name = section.toUtf8();
  sections.push_back(Section{name, {}, {}});
  Section& s = sections.back();
  s.lines.reserve(entries.size() + 1);
  s.lines.push_back("[" + name + "]\r\n");
  for (const auto& [key, value] : entries) {
    QByteArray line;
    line.reserve(key.size() + value.size() + 3);
    line += key;
    line += '=';
    line += value;
    line += "\r\n";
    s.lines.push_back(std::move(line));
  }
}

bool IsSystemProgramFolder(const QString& folder) {
  // cleanPath removes doubled and trailing slashes. The '/' in the prefix tests keeps a folder
  // such as "/usrdata" from matching "/usr".
  const QString clean = QDir::cleanPath(folder);
  return clean == QStringLiteral("/usr") || clean.startsWith(QStringLiteral("/usr/")) ||
         clean == QStringLiteral("/bin") || clean == QStringLiteral("/sbin") ||
         clean.startsWith(QStringLiteral("/opt/"));
}

QString ProgramDataFolder() {
  const QString exeFolder = QCoreApplication::applicationDirPath();
  const QFileInfo folder(exeFolder);
  // An installed program runs from a folder the package manager owns; even root must not put
  // user data there.
  if (!exeFolder.isEmpty() && folder.isDir() && folder.isWritable() && !IsSystemProgramFolder(exeFolder))
    return QDir(exeFolder).absolutePath();
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  const QString dir = config + QStringLiteral("/Zelbrin");
  QDir().mkpath(dir);
  return dir;
}

QString SettingsFileFor(const QString& programFolder) {
  if (!programFolder.isEmpty() && !IsSystemProgramFolder(programFolder)) {
    const QString beside = QDir(programFolder).absoluteFilePath(QStringLiteral("Zelbrin.ini"));
    // A file beside the program is the user's own choice, writable or not.
    if (QFileInfo::exists(beside)) return SettingsFileInUse(beside);
    if (QFileInfo(programFolder).isDir() && QFileInfo(programFolder).isWritable()) return beside;
  }
  const QString user = UserSettingsFile();
  QDir().mkpath(QFileInfo(user).absolutePath());
  return user;
}

QString SettingsFilePath() {
  return SettingsFileFor(QCoreApplication::applicationDirPath());
}

}  // namespace zelbrin
