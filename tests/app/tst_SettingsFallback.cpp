// A settings file that cannot be written, through the window's start-up: it is still read, the
// window says once which file and why, and every change goes to the user's settings file, which
// the next start reads first. Root ignores permission bits, so the files are made immutable
// (FS_IMMUTABLE_FL, which stops root too) where the file system allows it, and read-only by mode
// otherwise; a folder that is a plain file fails the same way everywhere.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/IniFile.h"
#include "app/Main.h"
#include "app/Settings.h"

using namespace zelbrin;

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes path (file or folder) unwritable for this process, and writable again when it goes.
class Unwritable {
 public:
  explicit Unwritable(const QString& path) : path_(QFile::encodeName(path)) {
    if (geteuid() == 0) {
      immutable_ = SetImmutable(true);
    } else {
      struct stat st {};
      if (::stat(path_.constData(), &st) == 0) {
        mode_ = st.st_mode;
        chmodded_ = ::chmod(path_.constData(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
      }
    }
  }
  ~Unwritable() {
    if (immutable_) SetImmutable(false);
    if (chmodded_) ::chmod(path_.constData(), mode_);
  }
  bool Works() const { return immutable_ || chmodded_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  QByteArray path_;
  bool immutable_ = false;
  bool chmodded_ = false;
  mode_t mode_ = 0;
};

}  // namespace

class TestSettingsFallback : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  QString User() const { return dir->filePath("config/Zelbrin/Zelbrin.ini"); }
  QList<QMessageBox*> Boxes() const {
    return form->findChildren<QMessageBox*>(QStringLiteral("SettingsFallbackBox"));
  }
  std::vector<std::string> OnDisk(const QString& file) const {
    std::vector<std::string> list;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return list;
    const QByteArray bytes = f.readAll();
    for (const QByteArray& line : bytes.split('\n'))
      if (line.startsWith("PATH ")) list.push_back(line.mid(line.indexOf('=') + 1).trimmed().toStdString());
    return list;
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    // Each test its own user folder: what one test leaves there must not steer the next.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->filePath("config")));
  }
  void cleanup() { form.reset(); }

  void AFolderThatIsAFileSendsTheChangesToTheUsersFile() {
    QFile(dir->filePath("plain")).open(QIODevice::WriteOnly);
    const QString ini = dir->filePath("plain/Zelbrin.ini");
    QVERIFY(window.Open(ini));
    form->Playlist.Append({"/m/a.mid"});
    QTRY_COMPARE_WITH_TIMEOUT(OnDisk(User()), std::vector<std::string>{"/m/a.mid"}, 2000);
    QCOMPARE(Boxes().size(), 1);
    const QString text = Boxes().front()->text();
    QVERIFY2(text.contains(ini) && text.contains(User()) && text.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))),
             qPrintable(text));
    // Said once: later changes go to the user's file without a word.
    form->Playlist.Append({"/m/b.mid"});
    QTRY_COMPARE_WITH_TIMEOUT(OnDisk(User()), (std::vector<std::string>{"/m/a.mid", "/m/b.mid"}), 2000);
    QCOMPARE(Boxes().size(), 1);
    // The stress reports follow the settings.
    QCOMPARE(QString::fromStdString(form->ReportFolder()), QFileInfo(User()).absolutePath() + "/");
  }

  void AReadOnlySettingsFileIsReadAndItsChangesKeptElsewhere() {
    const QString prog = dir->filePath("prog");
    QDir().mkpath(prog);
    const QString beside = prog + "/Zelbrin.ini";
    QVERIFY(SavePlaylist(beside, {"/m/old.mid"}));
    QVERIFY(SaveOutputPortName(beside, "Out A"));
    const QByteArray before = Read(beside);
    Unwritable lock(beside);
    if (!lock.Works()) QSKIP("this file system cannot make a file unwritable for this user");

    QCOMPARE(SettingsFileFor(prog), beside);
    QVERIFY(window.Open(SettingsFileFor(prog)));
    QCOMPARE(form->Playlist.Entries(), std::vector<std::string>{"/m/old.mid"});  // still read
    form->Playlist.Append({"/m/new.mid"});
    QTRY_COMPARE_WITH_TIMEOUT(Boxes().size(), 1, 2000);
    QVERIFY(Boxes().front()->text().contains(beside));
    QCOMPARE(Read(beside), before);
    QCOMPARE(OnDisk(User()), (std::vector<std::string>{"/m/old.mid", "/m/new.mid"}));
    QVERIFY(Read(User()).contains("Output=Out A"));  // the rest of the file came along
    form.reset();

    // The next start reads the user's file first.
    QCOMPARE(SettingsFileFor(prog), User());
    QVERIFY(window.Open(SettingsFileFor(prog)));
    QCOMPARE(form->Playlist.Entries(), (std::vector<std::string>{"/m/old.mid", "/m/new.mid"}));
    QVERIFY(Boxes().isEmpty());
  }

  void AReadOnlyProgramFolderStillShowsThePlaylistBesideIt() {
    const QString prog = dir->filePath("folder");
    QDir().mkpath(prog);
    QVERIFY(SavePlaylist(prog + "/Zelbrin.ini", {"/m/beside.kar"}));
    Unwritable lock(prog);
    if (!lock.Works()) QSKIP("this file system cannot make a folder unwritable for this user");
    QVERIFY(window.Open(SettingsFileFor(prog)));
    QCOMPARE(form->Playlist.Entries(), std::vector<std::string>{"/m/beside.kar"});
    form->Playlist.Remove(0);
    QTRY_COMPARE_WITH_TIMEOUT(Boxes().size(), 1, 2000);
    QCOMPARE(OnDisk(prog + "/Zelbrin.ini"), std::vector<std::string>{"/m/beside.kar"});
    QCOMPARE(OnDisk(User()), std::vector<std::string>{});
    QVERIFY(Read(User()).contains("FILES=0"));
  }
};

QTEST_MAIN(TestSettingsFallback)
#include "tst_SettingsFallback.moc"
