// The main window's stress test: every MIDI file of a folder tree through LoadFile, with a
// progress window and a report beside the settings file.
//
// The run stays on the user-interface thread and hands the event loop a turn after every file.
// The song, its reader's log and the track view belong to this thread alone and have no locks;
// a worker would need a second song and log, and every file would still be loaded into the view
// here, read twice. One file takes milliseconds, so the window answers within one file.
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <cstdio>
#include <vector>

#include "app/BuildDate.h"
#include "app/Main.h"
#include "app/StresstestProgressWin.h"
#include "platform/MsClock.h"
#include "song/FindFiles.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/StressReport.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

// Progress texts are refreshed this often; the bar moves with every file.
constexpr uint32_t kShowEveryMs = 100;

std::string ReportName(const std::string& prefix, int32_t run) {
  return prefix + "V 1.0.016_" + BuildDateText() + "_" + std::to_string(run) + "_R.txt";
}

// A message box's text as one report line: its line breaks become two blanks.
std::string MessageLogLine(const std::string& text) {
  std::string line = "MessageBox:  ";
  bool inBreak = false;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!inBreak) line += "  ";
      inBreak = true;
    } else {
      line += c;
      inBreak = false;
    }
  }
  return line;
}

QString ProgressText(size_t index, size_t count, uint32_t startTime, uint32_t now) {
  const uint32_t ms = now - startTime;
  const std::string rate = ms > 0 ? std::to_string(static_cast<uint64_t>(index) * 1000 / ms) : "-";
  return QString::fromStdString("Testing file " + std::to_string(index) + " of " + std::to_string(count - 1) +
                                "   -   Time (min/sec) = " + FormatMinSec(ms / 1000) + "   -   " + rate +
                                " files/s");
}

}  // namespace

std::string TMainForm::ReportFolder() const {
  return QFileInfo(settingsPath).absolutePath().toStdString() + '/';
}

void TMainForm::RunStressTest() {
  if (StressTestRunning || StresstestForm) return;
  if (LoopMode) LoopBtnClick();
  StopBtnClick();
  SetPlayButtonState(false);
  const QString folder =
      QFileDialog::getExistingDirectory(this, QString(), QString::fromStdString(LastFolder));
  if (folder.isEmpty()) return;
  RunStressTestOn(folder.toStdString());
}

void TMainForm::RunStressTestOn(const std::string& folder) {
  if (StressTestRunning || StresstestForm) return;
  const QSize savedSize = size();
  resize(50, 50);
  // Nothing may load, play or start a second run by hand while the loop loads files.
  setEnabled(false);
  auto* progress = new TStresstestForm(this);
  StresstestForm = progress;
  progress->show();

  // A message box per faulty file would hold a run over thousands of files: the messages go
  // into the report with the file that caused them.
  MessageHook boxes =
      ReplaceMessageHook([](const std::string& text) { LoadLog.push_back(MessageLogLine(text)); });
  StressTestRunning = true;
  const uint32_t startTime = timeGetTime();

  std::vector<std::string> files;
  FindFiles(files, folder, ".mid.kar.rmi");
  progress->ProgressBarStresstest->setRange(0, std::max(0, static_cast<int>(files.size()) - 1));
  TStressReport report;
  report.Begin(files.size(), folder, StressReportDateTime());
  const std::string tempPath = ReportFolder() + ReportName("FileReportTemp_", StressRunNumber);
  int exceptions = 0;
  uint32_t lastShown = startTime - kShowEveryMs;
  for (size_t i = 0; i < files.size(); ++i) {
    const uint32_t now = timeGetTime();
    if (now - lastShown >= kShowEveryMs || i + 1 == files.size()) {
      lastShown = now;
      progress->LabelFilename->setText(QString::fromStdString(files[i]));
      progress->Label1->setText(ProgressText(i, files.size(), startTime, now));
    }
    progress->ProgressBarStresstest->setValue(static_cast<int>(i));
    LoadLog.clear();
    int32_t result;
    try {
      result = LoadFile(files[i]);
    } catch (...) {
      result = kStressException;
      ++exceptions;
    }
    report.AddFile(result, files[i], LoadLog);
    // After every file, so that a crash still leaves the progress on disk.
    report.Save(tempPath);
    if (result == 0) {
      TimerFunction();
      StopBtnClick();
    }
    QApplication::processEvents();
    if (progress->StopRequested) break;
  }

  const std::string summary = report.Finish(exceptions, (timeGetTime() - startTime) / 1000);
  progress->ShowFinished(ShownMessageText(summary));
  const std::string finalPath = ReportFolder() + ReportName("FileReport_Final_", StressRunNumber);
  const bool saved = report.Save(finalPath);
  ++StressRunNumber;
  std::remove(tempPath.c_str());
  LoadLog.clear();
  StressTestRunning = false;
  ReplaceMessageHook(std::move(boxes));

  if (!progress->StopRequested) {
    QEventLoop acknowledged;
    connect(progress, &TStresstestForm::StopAsked, &acknowledged, &QEventLoop::quit);
    acknowledged.exec();
  }
  delete progress;
  setEnabled(true);
  resize(savedSize);
  // Saying "saved" about a report that is not on disk would hide the run's results.
  ShowMessage(saved ? "FileReport was saved as\r\n" + finalPath
                    : "FileReport could not be saved as\r\n" + finalPath);
}

}  // namespace zelbrin
