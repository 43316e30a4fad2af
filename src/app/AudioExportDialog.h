#pragma once
// "Als Audio exportieren": the loaded song, as it plays now (transposition, tempo, mutes,
// solos), rendered by the built-in synth into a sound file, with its progress, the time left
// and a cancel that leaves no file.
#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/AudioFile.h"
#include "platform/BuiltInSynth.h"
#include "song/ReadWriteSMF.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zelbrin {

class TAudioExportDialog : public QDialog {
  Q_OBJECT

 public:
  /// For song, which must be CurrentSong and stopped: the render walks its cursors.
  TAudioExportDialog(TSMF& song, QWidget* parent, BuiltInSynthOptions synthOptions = {});
  ~TAudioExportDialog() override;

  /// Checks the target and starts the render; false, with the reason shown, when it cannot.
  bool Start();
  /// Stops a running render; the dialog closes once it has stopped, leaving no file.
  void Cancel();
  bool Running() const { return worker.joinable(); }

  QComboBox* Format = nullptr;
  QLineEdit* Target = nullptr;
  QProgressBar* Progress = nullptr;
  QLabel* TimeLeft = nullptr;
  QLabel* Status = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* CancelButton = nullptr;

 signals:
  /// The render has ended: written, failed or cancelled.
  void RenderEnded(bool written);

 public slots:
  /// Escape, the close button or Cancel: a running render is stopped first, and the dialog
  /// closes once the worker has left the song.
  void reject() override;

 private:
  void ChooseTarget();
  void FormatChanged();
  void Poll();
  void Ended();

  TSMF& song;
  BuiltInSynthOptions synthOptions;
  QTimer* poll = nullptr;
  std::thread worker;
  std::atomic<int64_t> renderedMs{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  // Written by the worker before done is set, read after.
  bool ok = false;
  std::string error;
  int64_t startedMs = 0;
  int64_t totalMs = 0;
};

}  // namespace zelbrin
