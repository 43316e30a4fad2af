// kill, Ctrl-C and logout: SIGTERM, SIGINT and SIGHUP end the window as its close button does,
// also while a box runs its own loop; the real program writes its settings and exits with 0.
#include <signal.h>
#include <unistd.h>

#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/TerminationSignals.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"

using namespace zelbrin;

namespace {
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AddSignals() {
  QTest::addColumn<int>("number");
  QTest::newRow("SIGTERM") << int{SIGTERM};
  QTest::newRow("SIGINT") << int{SIGINT};
  QTest::newRow("SIGHUP") << int{SIGHUP};
}
}  // namespace

class TestSignals : public QObject {
  Q_OBJECT

 private slots:
  void SignalClosesTheWindowFromInsideABox_data() { AddSignals(); }
  void SignalClosesTheWindowFromInsideABox() {
    QFETCH(int, number);
    QTemporaryDir dir;
    test::MainFormFixture window;
    QVERIFY(window.Open(dir.filePath("Zelbrin.ini")));
    TerminationSignals signals_;
    connect(&signals_, &TerminationSignals::Arrived, window.form.get(), [&] { window.form->RequestClose(); });
    const std::string song = test::WriteSongFile(dir.filePath("long.mid").toStdString(), [] {
      test::TrackBuilder t;
      t.Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(48000, 0, 60).EndOfTrack();
      return test::SmfBuilder(0, 480).AddTrack(t).Build();
    }());
    QCOMPARE(window.form->LoadFile(song), 0);
    QTRY_VERIFY(Playing.load());

    bool boxClosed = false;
    QTimer::singleShot(50, [number] { ::raise(number); });
    QMessageBox box(QMessageBox::Information, "Zelbrin", "Box");
    box.exec();  // the signal arrives in here; the box is cancelled first
    boxClosed = true;
    QVERIFY(boxClosed);
    QTRY_VERIFY(!window.form->isVisible());
    QVERIFY(!Playing.load());
    const std::vector<uint32_t> sent = window.midi->RecordedShort(0);
    QVERIFY(std::find(sent.begin(), sent.end(), 0x78B0u) != sent.end());  // All Sound Off
  }

  void TheProgramEndsCleanlyAndWritesItsSettings_data() { AddSignals(); }
  void TheProgramEndsCleanlyAndWritesItsSettings() {
    QFETCH(int, number);
    const QString built = QStringLiteral(ZELBRIN_BINARY_DIR "/src/app/zelbrin");
    if (!QFileInfo::exists(built)) QSKIP("the program is not built");
    // The settings live beside the program: a copy of it runs in a folder of its own.
    QTemporaryDir dir;
    const QString program = dir.filePath("zelbrin");
    QVERIFY(QFile::copy(built, program));
    const QString ini = dir.filePath("Zelbrin.ini");
    {
      QFile f(ini);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[Playlist]\r\nFILES=3\r\nPATH 1=/alt/Lied_\xE4.mid\r\n[Fremd]\r\nA=\xFC\r\n");
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.path());  // an instance of its own
    env.insert("XDG_CONFIG_HOME", dir.path());
    run.setProcessEnvironment(env);
    run.start(program, {});
    QVERIFY(run.waitForStarted(10000));
    // It listens for later starts once its lock is taken; give its event loop a moment.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir.path()).entryList({"*.sock"}, QDir::System | QDir::Files).isEmpty(),
                             20000);
    QTest::qWait(500);
    QCOMPARE(::kill(static_cast<pid_t>(run.processId()), number), 0);
    QVERIFY2(run.waitForFinished(30000), "the program did not end");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    // Written back once (FILES follows the entries), the other section byte for byte.
    QCOMPARE(Read(ini),
             QByteArray("[Fremd]\r\nA=\xFC\r\n[Playlist]\r\nFILES=1\r\nPATH 1=/alt/Lied_\xE4.mid\r\n"));
  }
};

QTEST_MAIN(TestSignals)
#include "tst_Signals.moc"
