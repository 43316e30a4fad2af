// File names are bytes: a name that is not UTF-8 (Latin-1 from an old disk) loads from every
// entry point, the command line, a later start, a drop, the playlist and the stress test, and is
// shown converted.
#include <QMimeData>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/BuildDate.h"
#include "app/FileNameBytes.h"
#include "app/Settings.h"
#include "app/StresstestProgressWin.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"

using namespace zelbrin;

class TestFileNames : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::vector<std::string> messages;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  std::string Loaded() const { return CurrentSong.load() ? CurrentSong.load()->FileName : std::string(); }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() {
    form.reset();
    SetMessageHook(nullptr);
  }

  void EveryEntryPointLoadsTheBytes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("Lied_\xC3\xA4.mid") << QString("Lied_ä.mid");
    QTest::newRow("Latin-1 bytes") << QByteArray("Lied_\xE4.mid") << QString("Lied_ä.mid");
    QTest::newRow("mixed case") << QByteArray("LiEd.MiD") << QString("LiEd.MiD");
    QTest::newRow(".midi") << QByteArray("Lied.midi") << QString("Lied.midi");
    QTest::newRow(".smf") << QByteArray("Lied.SMF") << QString("Lied.SMF");
  }

  // The open dialogs offer every kind of MIDI file, in either letter case.
  void DialogFilterOffersEveryMidiFile() {
    const QString all = MidiFileDialogFilter().section(QStringLiteral(";;"), 0, 0);
    for (const char* pattern : {"*.mid", "*.MID", "*.midi", "*.MIDI", "*.kar", "*.rmi", "*.smf", "*.SMF"})
      QVERIFY2(all.split(QRegularExpression("[ ()]")).contains(pattern), qPrintable(all));
  }
  void EveryEntryPointLoadsTheBytes() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const std::string folder = dir->filePath("songs").toStdString();
    const std::string path = test::WriteSongFile(folder + "/" + name.toStdString(), test::ShortSongBytes());
    QVERIFY(!path.empty());

    // The command line, shown converted.
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini"), {path}));
    QCOMPARE(Loaded(), path);
    QVERIFY2(form->StatusText(3).contains("/songs/" + shown + "  ("), qPrintable(form->StatusText(3)));
    CurrentSong.load()->FileName.clear();

    form->UniqueInstance1OtherInstance({path});
    QCOMPARE(Loaded(), path);
    CurrentSong.load()->FileName.clear();

    // A drop carries the name percent-encoded in a URL.
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QApplication::sendEvent(form.get(), &drop);
    QCOMPARE(Loaded(), path);

    // The playlist, through the settings file.
    form->StopBtnClick();
    form->Playlist.SetEntries({path});
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), path);
    form->BtnAutoPlayListClick();
    form.reset();
    std::vector<std::string> saved;
    QVERIFY(LoadPlaylist(dir->filePath("Zelbrin.ini"), saved));
    QCOMPARE(saved, std::vector<std::string>{path});

    // The stress test finds the file and reads it: a clean file leaves no line in the report.
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    QTimer acknowledge;
    connect(&acknowledge, &QTimer::timeout, this, [this] {
      if (form->StresstestForm && form->StresstestForm->ButtonOK->isEnabled()) form->StresstestForm->close();
    });
    acknowledge.start(10);
    form->RunStressTestOn(folder);
    QFile report(
        dir->filePath(QString::fromStdString("FileReport_Final_V 1.0.016_" + BuildDateText() + "_0_R.txt")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    QVERIFY(text.contains("Testing 1 MIDI Files"));
    QVERIFY2(!text.contains("LoadFile():"), text.constData());
    QCOMPARE(Loaded(), path);
    QVERIFY(std::none_of(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.find("not found") != std::string::npos; }));
  }
};

QTEST_MAIN(TestFileNames)
#include "tst_FileNames.moc"
