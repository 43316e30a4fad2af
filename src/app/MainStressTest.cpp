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
#include <optional>
#include <vector>

#include "app/BuildDate.h"
#include "app/Main.h"
#include "app/StresstestProgressWin.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "song/StressRun.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

// Progress texts and the loaded song are shown this often; the bar moves with every file.
constexpr uint32_t kShowEveryMs = 100;

std::string ReportName(const std::string& prefix, int32_t run) {
  return prefix + "V 1.0.016_" + BuildDateText() + "_" + std::to_string(run) + "_R.txt";
}

QString ProgressText(size_t index, size_t count, uint32_t ms) {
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
  RunStressTestOn(FileNameBytes(folder));
}

void TMainForm::RunStressTestOn(const std::string& folder) {
  if (StressTestRunning || StresstestForm) return;
  // The run loads file after file: the playlist must not take over at the end of one.
  if (AutoPlay) StopAutoPlay();
  const QSize savedSize = size();
  resize(50, 50);
  // Nothing may load, play or start a second run by hand while the loop loads files.
  setEnabled(false);
  auto* progress = new TStresstestForm(this);
  StresstestForm = progress;
  progress->show();

  const std::string finalPath = ReportFolder() + ReportName("FileReport_Final_", StressRunNumber);
  // The run ends before the wait for OK: from then on messages are shown again.
  const bool saved = [&] {
    TStressRun run;
    // Without a temporary report the run still has its final one.
    run.StartTempFile(ReportFolder() + ReportName("FileReportTemp_", StressRunNumber));
    run.Begin(folder);
    const std::vector<std::string>& files = run.Files();
    progress->ProgressBarStresstest->setRange(0, std::max(0, static_cast<int>(files.size()) - 1));
    // Each file shows in the view, as if opened by hand, and one tick of playback runs over it.
    const auto load = [this](const std::string& path) {
      const int32_t result = LoadFile(path);
      if (result == 0) {
        TimerFunction();
        StopBtnClick();
      }
      return result;
    };
    // Every file is read through the same LoadFile; only some are shown, as the progress texts
    // are: the first, one every kShowEveryMs and the last, which stays shown. A file that fails
    // to load shows nothing, so the next one is shown in its place.
    bool shown = false;
    uint32_t lastShown = 0;
    // The last file the reader accepted, and whether it was shown.
    std::optional<size_t> lastAccepted;
    bool lastAcceptedShown = true;
    for (size_t i = 0; i < files.size(); ++i) {
      const uint32_t now = run.ElapsedMs();
      const bool showFile = !shown || now - lastShown >= kShowEveryMs || i + 1 == files.size();
      if (showFile) {
        progress->LabelFilename->setText(ShownFileName(files[i]));
        progress->Label1->setText(ProgressText(i, files.size(), now));
      }
      progress->ProgressBarStresstest->setValue(static_cast<int>(i));
      SongDisplayDeferred = !showFile;
      const int result = run.TestFile(i, load);
      SongDisplayDeferred = false;
      if (result >= 0) {
        lastAccepted = i;
        lastAcceptedShown = showFile;
        if (showFile) {
          shown = true;
          lastShown = now;
        }
      }
      QApplication::processEvents();
      if (progress->StopRequested) break;
    }
    // The last file the reader accepted stays loaded and shown, also when the run stopped on
    // one it did not show. A file behind it that the reader refused has cleared the song; the
    // accepted one is then read once more, outside the report.
    if (lastAccepted && CurrentSong.load() == nullptr) {
      try {
        LoadFile(files[*lastAccepted]);
      } catch (...) {
        // The run has reported this file already; what is shown does not change the report.
      }
    } else if (lastAccepted && !lastAcceptedShown) {
      ShowLoadedSong();
    }

    progress->ShowFinished(ShownMessageText(run.Finish()));
    return run.Save(finalPath);
  }();
  ++StressRunNumber;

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
