// The stress test from the main window on virtual ports: the folder walk, the report and its two
// names, a file that vanishes during the run, stopping early, and the same report as the
// command-line tool's.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/BuildDate.h"
#include "app/Main.h"
#include "app/StresstestProgressWin.h"
#include "platform/VirtualMidi.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// Runs the main window's stress test on a temporary folder of generated songs and checks the
// report, the messages and the state the window is left in. A test prepares the folder, opens the
// window, arms its timers and then calls RunStressTestOn, which comes back when the run is over.
// The timers fire inside that call, and through them a test watches, stops or acknowledges the
// run, so they have to be started before it. The last test gives the same folder to the
// command-line tool and compares the two reports.
void WriteBytes(const QString& path, const test::Bytes& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// One note of 480 ticks at 480 ticks a quarter and 500000 microseconds a quarter: half a second of
// music.
test::Bytes Song() {
  TrackBuilder t;
  t.Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack();
  return SmfBuilder(0, 480).AddTrack(t).Build();
}

// Cut inside its last note: the reader keeps what it read and logs why.
test::Bytes TruncatedSong() {
  TrackBuilder t;
  t.NoteOn(0, 0, 60, 100).NoteOff(10, 0, 60).NoteOn(10, 0, 62, 100).NoteOff(10, 0, 62).EndOfTrack();
  test::Bytes bytes = SmfBuilder(0, 480).AddTrack(t).Build();
  // End of track takes four bytes with its delta time, so cutting five also takes the last data
  // byte of the final note-off. The track header still gives the full length.
  bytes.resize(bytes.size() - 5);
  return bytes;
}

QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Text that ends in a line break gives an empty last entry, and the exact comparisons below
  // count on it.
  return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}

// The report without what differs between two runs: the creation time and the run's duration.
QStringList Comparable(QStringList lines) {
  for (QString& line : lines) {
    // The line is shortened, not removed, so a report that lacks it or has it elsewhere still
    // differs.
    if (line.startsWith(QStringLiteral("FileReport created "))) line = QStringLiteral("FileReport created");
    if (line.startsWith(QStringLiteral("Time (min/sec) = "))) line = QStringLiteral("Time (min/sec) =");
  }
  return lines;
}

}  // namespace

class TestStress : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  // Filled by the hook that init sets, in the order the messages come.
  std::vector<std::string> messages;
  test::MainFormFixture window;
  // Bound to the fixture's own pointer, so it follows when the window is opened or reset. It has
  // to be declared after window.
  std::unique_ptr<TMainForm>& form = window.form;
  QTimer acknowledger;

  QString Songs() const { return dir->filePath("songs"); }
  // Runs count from 0, so run 1 is the second report of a window. The reports are expected in the
  // folder of the settings file that Open names.
  QString ReportPath(const char* prefix, int run) const {
    return dir->filePath(QString::fromStdString(std::string(prefix) + "V 1.0.016_" + BuildDateText() + "_" +
                                                std::to_string(run) + "_R.txt"));
  }

  void Open() { QVERIFY(window.Open(dir->filePath("Zelbrin.ini"))); }

  // A folder with songs in subfolders, upper-case names, one damaged, one not MIDI, one that a
  // dot-folder hides, and files of other types.
  void MakeFolder() {
    WriteBytes(Songs() + "/a.mid", Song());
    WriteBytes(Songs() + "/B.MID", Song());
    WriteBytes(Songs() + "/sub/c.kar", Song());
    WriteBytes(Songs() + "/sub/deeper/d.Rmi", Song());
    WriteBytes(Songs() + "/broken.mid", TruncatedSong());
    // The extension gets it into the list; its content, with no MIDI header, makes the reader
    // reject it.
    WriteBytes(Songs() + "/text.mid", {'h', 'e', 'l', 'l', 'o'});
    WriteBytes(Songs() + "/.cache/hidden.mid", Song());
    WriteBytes(Songs() + "/notes.txt", {'x'});
    WriteBytes(Songs() + "/a.midi", Song());
    WriteBytes(Songs() + "/e.smf", Song());
    // Extensions have to match as a whole: .midi counts, .midi2 does not. Of the eleven files
    // written here the run tests eight; hidden.mid, notes.txt and f.midi2 drop out.
    WriteBytes(Songs() + "/sub/f.midi2", Song());
  }

  // Presses OK once the run has finished.
  void AcknowledgeAtTheEnd() {
    acknowledger.setInterval(10);
    connect(&acknowledger, &QTimer::timeout, this, [this] {
      // The progress window exists during a run only, and its OK button is enabled once the files
      // are done, so both are asked at each tick. The timer keeps going and also serves a second
      // run in the same test.
      if (form->StresstestForm && form->StresstestForm->ButtonOK->isEnabled())
        QTest::mouseClick(form->StresstestForm->ButtonOK, Qt::LeftButton);
    });
    acknowledger.start();
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() {
    acknowledger.stop();
    // One object serves all the tests. A connection left here would give the next
    // AcknowledgeAtTheEnd a second handler.
    acknowledger.disconnect();
    // The window goes while the hook is still set and before init replaces the folder with its
    // settings.
    form.reset();
    SetMessageHook(nullptr);
  }

  void RunTestsTheTreeAndWritesTheFinalReport() {
    MakeFolder();
    Open();
    const QSize size = form->size();
    bool sawProgress = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!form->StresstestForm) return;
      sawProgress = true;
      QVERIFY(form->StresstestForm->windowFlags() & Qt::WindowStaysOnTopHint);
      QCOMPARE(form->StresstestForm->windowTitle(), QString("Stresstest Progress"));
      QVERIFY(!form->isEnabled());
      // After the last file the flag may already be down while the window still waits for OK; the
      // enabled button covers that gap.
      QVERIFY(StressTestRunning || form->StresstestForm->ButtonOK->isEnabled());
    });
    watch.start(1);
    AcknowledgeAtTheEnd();
    form->RunStressTestOn(Songs().toStdString());
    watch.stop();
    QVERIFY(sawProgress);

    QVERIFY(!form->StresstestForm);
    QVERIFY(!StressTestRunning);
    QVERIFY(LoadLog.empty());
    QVERIFY(form->isEnabled());
    QCOMPARE(form->size(), size);
    QCOMPARE(form->StressRunNumber, 1);
    QVERIFY(!QFile::exists(ReportPath("FileReportTemp_", 0)));
    // Exactly one message: the errors in broken.mid and text.mid go to the report alone.
    QCOMPARE(messages, std::vector<std::string>{"FileReport was saved as\r\n" +
                                                ReportPath("FileReport_Final_", 0).toStdString()});

    QFile raw(ReportPath("FileReport_Final_", 0));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Checked on the raw bytes, because splitting into lines would hide the CRLF after the byte
    // order mark and the dashes.
    QVERIFY(raw.readAll().startsWith("\xEF\xBB\xBF" + QByteArray(58, '-') + "\r\n"));
    const QStringList lines = ReadLines(ReportPath("FileReport_Final_", 0));
    QCOMPARE(lines[2], "Testing 8 MIDI Files in Path = " + Songs());
    // Joined again so that one search can span an error line and the indented line below it.
    const QString text = lines.join('\n');
    QVERIFY(text.contains("Recoverable Error 1001 on LoadFile():  " + Songs() + "/broken.mid\n  "));
    // The test leaves the error number open, so the text before and after it is looked for
    // separately.
    QVERIFY(text.contains("Bad Error "));
    QVERIFY(text.contains(" on  LoadFile():  " + Songs() + "/text.mid\n  "));
    for (const char* clean : {"/a.mid", "/a.midi", "/B.MID", "/e.smf", "/sub/c.kar", "/sub/deeper/d.Rmi"})
      QVERIFY2(!text.contains(Songs() + clean), clean);
    QVERIFY(!text.contains("hidden"));
    // The fixed 0:00 relies on the few small songs being done within the first second.
    QVERIFY(text.endsWith("0 Files caused an Exception in LoadFile()\nTime (min/sec) = 0:00\n"));
    // The last file the reader accepted stays loaded and on show, though a rejected one followed.
    QVERIFY(form->StatusText(3).startsWith(Songs() + "/sub/deeper/d.Rmi  ("));
    QVERIFY(CurrentSong.load() != nullptr);
    QCOMPARE(CurrentSong.load()->FileName, (Songs() + "/sub/deeper/d.Rmi").toStdString());
    QCOMPARE(form->TrackView->InfoPanels.size(), size_t{16});
    QVERIFY(!Playing.load());
  }

  void ProgressWindowStaysOnScreenAndShowsTheWholeSummary() {
    MakeFolder();
    Open();
    form->move(0, 0);  // the run shrinks the window to 50 x 50 here, then centres over it
    QRect placed;
    int labelHeight = 0, summaryHeight = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      TStresstestForm* progress = form->StresstestForm;
      if (!progress) return;
      // Overwritten at each tick, so the check after the run sees the last place the window had.
      placed = progress->frameGeometry();
      if (!progress->ButtonOK->isEnabled()) return;
      // Measured when OK is enabled, since the label then holds the summary. A label lower than
      // its size hint would cut text off.
      labelHeight = progress->Label1->height();
      summaryHeight = progress->Label1->sizeHint().height();
      // Ends the run in place of AcknowledgeAtTheEnd, which would click OK before the heights are
      // taken.
      progress->ButtonOKMouseDown();
    });
    watch.start(1);
    form->RunStressTestOn(Songs().toStdString());
    const QRect room = form->screen()->availableGeometry();
    QVERIFY2(
        room.contains(placed),
        qPrintable(
            QString("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    // Zero means the timer did not meet the finished window; the comparison below would then pass
    // as 0 >= 0.
    QVERIFY(summaryHeight > 0);
    QVERIFY2(labelHeight >= summaryHeight,
             qPrintable(QString("%1 < %2").arg(labelHeight).arg(summaryHeight)));
  }

  void RunEndsAutoPlayAndHoldsHandOversUntilItIsOver() {
    MakeFolder();
    Open();
    // Written beside the songs folder, not in it, so the run itself cannot load it.
    const std::string later = test::WriteSongFile(dir->filePath("later.mid").toStdString(), Song());
    form->Playlist.SetEntries({Songs().toStdString() + "/a.mid", Songs().toStdString() + "/B.MID"});
    form->BtnAutoPlayListClick();
    QVERIFY(form->AutoPlay);
    bool loadedDuringRun = false, handedOver = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!StressTestRunning) return;
      if (!handedOver) form->UniqueInstance1OtherInstance({later});
      handedOver = true;
      // Collected over all ticks, so a load during the run counts even if the next file replaces
      // it at once.
      loadedDuringRun |= CurrentSong.load() != nullptr && CurrentSong.load()->FileName == later;
    });
    // An interval of 0 fires whenever the event loop comes round, which gives a short run many
    // ticks.
    watch.start(0);
    AcknowledgeAtTheEnd();
    form->RunStressTestOn(Songs().toStdString());
    watch.stop();
    QVERIFY(handedOver);
    QVERIFY(!loadedDuringRun);
    QVERIFY(!form->AutoPlay);
    QCOMPARE(form->BtnAutoPlayList->text(), QString("Liste abspielen"));
    QVERIFY(form->MenuOpen->isEnabled());
    QVERIFY(form->MenuPlaylist->isEnabled());
    // The hand-over runs once the run is over and its report acknowledged.
    QTRY_VERIFY(CurrentSong.load() != nullptr && CurrentSong.load()->FileName == later);
    QVERIFY(Playing.load());
  }

  void MissingFileAndBadNameAreReportedNotShown() {
    MakeFolder();
    WriteBytes(Songs() + "/zz.mid", Song());
    WriteBytes(Songs() + "/sub/.mid", Song());  // a name too short to be accepted
    Open();
    // Gone by the time the run reaches it: removed after the first file.
    QTimer::singleShot(0, this, [this] { QFile::remove(Songs() + "/zz.mid"); });
    AcknowledgeAtTheEnd();
    form->RunStressTestOn(Songs().toStdString());
    QCOMPARE(messages.size(), size_t{1});  // only the final one: no box held the run
    const QString text = ReadLines(ReportPath("FileReport_Final_", 0)).join('\n');
    QVERIFY(text.contains("Bad Error -1 on  LoadFile():  " + Songs() +
                          "/zz.mid\n  ERROR - File not found:  " + Songs() + "/zz.mid\n\n"));
    // A missing file and a refused name share the number -1; the line below it tells them apart.
    QVERIFY(text.contains("Bad Error -1 on  LoadFile():  " + Songs() +
                          "/sub/.mid\n  MessageBox:  DEBUG Msg:  Load Error - File name not valid  " +
                          Songs() + "/sub/.mid\n\n"));
  }

  void StopEndsTheRunAfterTheCurrentFile() {
    MakeFolder();
    Open();
    // Pressed while the first file is done; no OK is needed afterwards.
    QTimer::singleShot(0, this,
                       [this] { QTest::mouseClick(form->StresstestForm->ButtonStop, Qt::LeftButton); });
    form->RunStressTestOn(Songs().toStdString());
    QVERIFY(!form->StresstestForm);
    const QStringList lines = ReadLines(ReportPath("FileReport_Final_", 0));
    // The total covers the whole folder, however early the run is stopped.
    QCOMPARE(lines[2], "Testing 8 MIDI Files in Path = " + Songs());
    // Only a.mid, the first file, was read; it is clean.
    QCOMPARE(lines.mid(8, 2), (QStringList{"", QString(58, '-')}));
    QCOMPARE(QString::fromStdString(form->MidiEngine().Song.FileName), Songs() + "/a.mid");
  }

  // The run shows a file at most every tenth of a second; the file it stops on is shown even
  // when its turn had not come.
  void StopShowsTheFileItStoppedOn() {
    MakeFolder();
    Open();
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, this, [this] {
      // Sorted without regard to case the files begin a.mid, a.midi, B.MID, broken.mid, so with
      // the bar at 3 the run is expected to end on the fourth.
      if (form->StresstestForm && form->StresstestForm->ProgressBarStresstest->value() == 3)
        QTest::mouseClick(form->StresstestForm->ButtonStop, Qt::LeftButton);
    });
    stopper.start(0);
    form->RunStressTestOn(Songs().toStdString());
    stopper.stop();
    const QString text = ReadLines(ReportPath("FileReport_Final_", 0)).join('\n');
    QVERIFY(text.contains("/broken.mid"));
    QVERIFY(!text.contains("/text.mid"));
    QCOMPARE(QString::fromStdString(form->MidiEngine().Song.FileName), Songs() + "/broken.mid");
    QVERIFY(form->StatusText(3).startsWith(Songs() + "/broken.mid  ("));
    QCOMPARE(form->TrackView->InfoPanels.size(), size_t{16});
  }

  void ClosingTheProgressWindowCountsAsStop() {
    MakeFolder();
    Open();
    // Fires once the run handles events. No acknowledger is started, so the run has to end without
    // OK.
    QTimer::singleShot(0, this, [this] { form->StresstestForm->close(); });
    form->RunStressTestOn(Songs().toStdString());
    QVERIFY(!form->StresstestForm);
    QCOMPARE(form->StressRunNumber, 1);
    QCOMPARE(QString::fromStdString(form->MidiEngine().Song.FileName), Songs() + "/a.mid");
  }

  void TwoRunsWriteTwoReports() {
    QDir().mkpath(Songs());
    Open();
    AcknowledgeAtTheEnd();
    form->RunStressTestOn(Songs().toStdString());
    form->RunStressTestOn(Songs().toStdString());
    QCOMPARE(form->StressRunNumber, 2);
    const QStringList first = ReadLines(ReportPath("FileReport_Final_", 0));
    QVERIFY(QFile::exists(ReportPath("FileReport_Final_", 1)));
    QCOMPARE(first[2], "Testing 0 MIDI Files in Path = " + Songs());
    // From the eighth line to the end: with no files, the closing block follows the blank lines
    // directly. The last empty entry comes from the final CRLF.
    QCOMPARE(first.mid(7),
             (QStringList{"", "", QString(58, '-'), "Testing Files has finished now.",
                          "0 Files caused an Exception in LoadFile()", "Time (min/sec) = 0:00", ""}));
  }

  void SameReportAsTheCommandLineTool_data() {
    QTest::addColumn<QString>("folder");
    // Qt Test calls the data function before init, when this row's temporary folder does not exist
    // yet. The empty name tells the test to build it.
    QTest::newRow("fixture") << QString();
    QTest::newRow("corpus") << QStringLiteral(ZELBRIN_CORPUS_DIR);
  }
  void SameReportAsTheCommandLineTool() {
    QFETCH(QString, folder);
    if (folder.isEmpty()) {
      MakeFolder();
      // A Latin-1 name: both read the file, neither calls it missing.
      QVERIFY(!test::WriteSongFile(Songs().toStdString() + "/Lied_\xE4.mid", Song()).empty());
      folder = Songs();
    }
    if (!QFileInfo(folder).isDir()) QSKIP(qPrintable("no corpus beside the project: " + folder));
    const QString cli = QStringLiteral(ZELBRIN_BINARY_DIR "/src/cli/zelbrin-cli");
    const QString cliReport = dir->filePath("cli.txt");
    QProcess run;
    run.start(cli, {"stress", folder, "--report", cliReport});
    // Waits up to two minutes; it also fails when the tool could not be started.
    QVERIFY2(run.waitForFinished(120000), qPrintable(run.errorString()));
    QCOMPARE(run.exitCode(), 0);

    Open();
    AcknowledgeAtTheEnd();
    form->RunStressTestOn(folder.toStdString());
    const QStringList window = ReadLines(ReportPath("FileReport_Final_", 0));
    // ReadLines gives an empty list for a file it cannot open, and two empty lists would compare
    // as equal.
    QVERIFY(window.size() > 10);
    QCOMPARE(Comparable(window), Comparable(ReadLines(cliReport)));
  }
};

// The moc file included below holds the meta-object code of the class above; without it the
// program would not link.
QTEST_MAIN(TestStress)
#include "tst_stress.moc"
