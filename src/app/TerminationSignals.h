#pragma once
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl-C, logout) end the window as its close button does: the
// handler only writes the signal's number into a pipe, and the event loop reads it.
#include <QObject>

class QSocketNotifier;

namespace zelbrin {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  /// Installs the handlers; one object per process. Signals that arrive before the event loop
  /// runs wait in the pipe.
  explicit TerminationSignals(QObject* parent = nullptr);
  /// Puts the default handlers back.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 signals:
  /// One of the signals arrived (its number), on the thread of the event loop.
  void Arrived(int signalNumber);

 private:
  void Read();
  QSocketNotifier* notifier = nullptr;
};

}  // namespace zelbrin
