// The settings file: the playlist layout, foreign sections, atomic replacement.
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/IniFile.h"
#include "app/Settings.h"

using namespace zelbrin;

namespace {
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void MissingEntriesEndThePlaylist() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, "[Playlist]\r\nFILES=3\r\nPATH 1=/Lieder/erstes lied.mid\r\nPATH 3=/x.mid\r\n");
    std::vector<std::string> list{"stale"};
    QVERIFY(LoadPlaylist(ini, list));
    QCOMPARE(list, std::vector<std::string>{"/Lieder/erstes lied.mid"});
    QVERIFY(SavePlaylist(ini, list));
    QCOMPARE(Read(ini), QByteArray("[Playlist]\r\nFILES=1\r\nPATH 1=/Lieder/erstes lied.mid\r\n"));
  }

  void EmptyPlaylistAndMissingFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    std::vector<std::string> list{"x"};
    QVERIFY(LoadPlaylist(ini, list));  // a missing file reads as empty
    QVERIFY(list.empty());
    QVERIFY(SavePlaylist(ini, {}));
    QCOMPARE(Read(ini), QByteArray("[Playlist]\r\nFILES=0\r\n"));
    Write(ini, "[Playlist]\r\nFILES=zwei\r\nPATH 1=/a.mid\r\n");
    QVERIFY(LoadPlaylist(ini, list));
    QVERIFY(list.empty());
  }

  void OtherSectionsKeptByteForByteAndValuesVerbatim() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    // Latin-1 bytes, an empty line, LF line ends and a last line without its line end are
    // another program's business: they come back as they were.
    Write(ini,
          "; note\r\n[Fremd]\r\nSchl\xFCssel mit Blank=Wert = mit \"Zeichen\"\r\n\r\n[Playlist]\r\n"
          "FILES=1\r\nPATH 1=/alt.mid\r\n[Nachher]\nA=\xFC\n  B = 2 ;x");
    const std::vector<std::string> paths{"/ä ö/neu.kar", "/b=c.mid", "/alt/Lied_\xE4.mid"};
    QVERIFY(SavePlaylist(ini, paths));
    QVERIFY(SaveOutputPortName(ini, "Zelbrin GM Synth"));
    QCOMPARE(Read(ini),
             QByteArray("; note\r\n[Fremd]\r\nSchl\xFCssel mit Blank=Wert = mit \"Zeichen\"\r\n\r\n"
                        "[Nachher]\nA=\xFC\n  B = 2 ;x\r\n[Playlist]\r\nFILES=3\r\nPATH 1=/ä ö/neu.kar\r\n"
                        "PATH 2=/b=c.mid\r\nPATH 3=/alt/Lied_\xE4.mid\r\n[MIDI-Ports]\r\n"
                        "Output=Zelbrin GM Synth\r\n"));
    std::vector<std::string> list;
    QVERIFY(LoadPlaylist(ini, list));
    QCOMPARE(list, paths);
    QCOMPARE(LoadOutputPortName(ini), QString("Zelbrin GM Synth"));
  }

  // What counts as a key's entry, for reading and for replacing it in place.
  void EntriesFoundAndReplacedInPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("read");   // the value of Output before the change
    QTest::addColumn<QByteArray>("after");  // the file after Output := neu
    QTest::newRow("the first of two entries")
        << QByteArray("[MIDI-Ports]\r\nOutput=a\r\nOutput=b\r\n") << QByteArray("a")
        << QByteArray("[MIDI-Ports]\r\nOutput=neu\r\nOutput=b\r\n");
    QTest::newRow("blanks around the key") << QByteArray("[MIDI-Ports]\r\n  Output =x\r\n") << QByteArray("x")
                                           << QByteArray("[MIDI-Ports]\r\nOutput=neu\r\n");
    QTest::newRow("a new entry before the empty lines that end the section")
        << QByteArray("[MIDI-Ports]\r\nA=1\r\n\r\n\r\n[B]\r\nOutput=fremd\r\n") << QByteArray()
        << QByteArray("[MIDI-Ports]\r\nA=1\r\nOutput=neu\r\n\r\n\r\n[B]\r\nOutput=fremd\r\n");
    QTest::newRow("no entry before the first section")
        << QByteArray("Output=davor\r\n[MIDI-Ports]\r\n") << QByteArray()
        << QByteArray("Output=davor\r\n[MIDI-Ports]\r\nOutput=neu\r\n");
  }
  void EntriesFoundAndReplacedInPlace() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, file);
    QCOMPARE(LoadOutputPortName(ini).toUtf8(), read);
    QVERIFY(SaveOutputPortName(ini, "neu"));
    QCOMPARE(Read(ini), after);
    // The entry written last is found again, also after entries were appended behind it.
    IniFile again;
    QVERIFY(again.Load(ini));
    again.SetValue("MIDI-Ports", "Z", "1");
    again.SetValue("MIDI-Ports", "Output", "zwei");
    QCOMPARE(again.Value("MIDI-Ports", "Output").value_or("fehlt"), QByteArray("zwei"));
    QCOMPARE(again.Value("MIDI-Ports", "Z").value_or("fehlt"), QByteArray("1"));
  }

  void CrashWhileWritingKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    const QByteArray old = "[Playlist]\r\nFILES=1\r\nPATH 1=/alt.mid\r\n";
    Write(ini, old);
    IniFile file;
    QVERIFY(file.Load(ini));
    for (int i = 0; i < 2000; ++i)
      file.SetValue("Playlist", QString("PATH %1").arg(i + 2), QByteArray(200, 'x'));
    const pid_t child = fork();
    if (child == 0) {
      // The process dies after writing and before the new file replaces the old one.
      file.Save(ini, [] { _exit(3); });
      _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 3);
    QCOMPARE(Read(ini), old);
  }

  void AboutContactsAreEmptyUnlessTheFileNamesThem() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Zelbrin.ini");
    QVERIFY(LoadAboutContacts(path).supportAddress.isEmpty());
    Write(path, "[Playlist]\r\nFILES=0\r\n");
    QVERIFY(LoadAboutContacts(path).donationPage.isEmpty());
    Write(path,
          "[About]\r\nSupportAddress=hilfe@example.org\r\nDonationPage=https://example.org/spenden\r\n");
    QCOMPARE(LoadAboutContacts(path).supportAddress, QString("hilfe@example.org"));
    QCOMPARE(LoadAboutContacts(path).donationPage, QString("https://example.org/spenden"));
  }

  void InstalledProgramKeepsNoDataInItsFolder() {
    QVERIFY(IsSystemProgramFolder("/usr/bin"));
    QVERIFY(IsSystemProgramFolder("/usr/local/bin/"));
    QVERIFY(IsSystemProgramFolder("/opt/zelbrin/bin"));
    QVERIFY(!IsSystemProgramFolder("/home/anna/zelbrin/build/src/app"));
    QVERIFY(!IsSystemProgramFolder("/usrdata/zelbrin"));
  }

  void UnreadableFileChangesNothing() {
    if (geteuid() == 0) QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, "[Playlist]\r\nFILES=0\r\n");
    QFile::setPermissions(ini, QFileDevice::WriteOwner);
    std::vector<std::string> list;
    QVERIFY(!LoadPlaylist(ini, list));
    QVERIFY(!SavePlaylist(ini, {"/a.mid"}));
  }
};

QTEST_MAIN(TestSettings)
#include "tst_Settings.moc"
