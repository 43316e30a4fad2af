// One instance per user: a second process hands its arguments over; a lock left by a killed
// instance does not block the next start.
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/SingleInstance.h"

using namespace zelbrin;

namespace {
const char* const kKey = "ZelbrinMutexTest";

// The test program started again as "instance FOLDER ARGS...": it runs the service like the
// player does, prints its role, and as first instance keeps running until it is killed.
int RunInstance(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<QByteArray> args;
  for (int i = 3; i < argc; ++i) args.append(argv[i]);
  SingleInstance instance(kKey, app.arguments().at(2));
  const SingleInstance::Role role = instance.Start(args, 2000);
  const char* names[] = {"first", "handed-over", "alone"};
  std::printf("%s\n", names[static_cast<int>(role)]);
  std::fflush(stdout);
  if (role != SingleInstance::Role::First) return 0;
  return app.exec();
}

QString RunToEnd(const QString& folder, const QStringList& args) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), QStringList{"instance", folder} + args);
  if (!p.waitForFinished(10000)) return "hung";
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT
 private slots:
  void SecondStartHandsItsArgumentsOver() {
    QTemporaryDir dir;
    SingleInstance first(kKey, dir.path());
    QCOMPARE(first.Start({}), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::OtherInstance);

    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {"instance", dir.path(), "/Meine Lieder/ä.KAR"});
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    // The event loop has seen the process end while it waited for the signal.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(received.at(0).at(0).value<QList<QByteArray>>(), QList<QByteArray>{"/Meine Lieder/ä.KAR"});
  }

  void FileNamesArriveAsTheirBytes() {
    QTemporaryDir dir;
    SingleInstance first(kKey, dir.path());
    QCOMPARE(first.Start({}), SingleInstance::Role::First);
    QSignalSpy received(&first, &SingleInstance::OtherInstance);
    // A Latin-1 name is no text at all; it must arrive as it left.
    const QList<QByteArray> names{"/alt/Lied_\xE4.mid", "/neu/Lied_\xC3\xA4.MID"};
    SingleInstance second(kKey, dir.path());
    QCOMPARE(second.Start(names, 300), SingleInstance::Role::HandedOver);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).value<QList<QByteArray>>(), names);
  }

  void StaleLockAndSocketOfAKilledInstance() {
    QTemporaryDir dir;
    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {"instance", dir.path()});
    QVERIFY(first.waitForReadyRead(10000));
    QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("first"));
    first.kill();  // no chance to remove its lock or its socket
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(!QDir(dir.path()).entryList({"*.lock"}, QDir::Files | QDir::Hidden).isEmpty());

    // The next start becomes the running instance, and a start after it hands over to it.
    SingleInstance next(kKey, dir.path());
    QElapsedTimer t;
    t.start();
    QCOMPARE(next.Start({}), SingleInstance::Role::First);
    QVERIFY(t.elapsed() < 2000);
    QSignalSpy received(&next, &SingleInstance::OtherInstance);
    QProcess later;
    later.start(QCoreApplication::applicationFilePath(), {"instance", dir.path(), "a.mid"});
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 10000);
    QCOMPARE(later.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
  }

  void TwoProcessesOneWins() {
    QTemporaryDir dir;
    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {"instance", dir.path()});
    QVERIFY(first.waitForReadyRead(10000));
    QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("first"));
    QCOMPARE(RunToEnd(dir.path(), {"-f", "/x.mid"}), QString("handed-over"));
    first.kill();
    first.waitForFinished(10000);
  }
};

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "instance") == 0) return RunInstance(argc, argv);
  QCoreApplication app(argc, argv);
  TestSingleInstance test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstance.moc"
