#pragma once
// The stress test's progress window: what is being read, how far the run is, and the buttons
// that stop it and acknowledge its end.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelbrin {

class TStresstestForm : public QWidget {
  Q_OBJECT
 public:
  /// A tool window without owner, on top of every window, centred over over and kept inside the
  /// screen's free area.
  explicit TStresstestForm(const QWidget* over);

  void ButtonStopClick();
  void ButtonOKMouseDown();
  void ButtonOKClick();
  /// The end of the run: the summary in Label1, OK enabled, the stop button hidden.
  void ShowFinished(const QString& summary);

  bool StopRequested = false;
  QLabel* Label1 = nullptr;
  QLabel* LabelFilename = nullptr;
  QProgressBar* ProgressBarStresstest = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonStop = nullptr;

 signals:
  /// StopRequested has just become true.
  void StopAsked();

 protected:
  /// Closing the window by its title bar counts as a stop request.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void RequestStop();
  void PlaceOver(const QWidget* over);
};

}  // namespace zelbrin
