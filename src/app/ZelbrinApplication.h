#pragma once
// The application object: every exception that escapes an event handler reaches the main
// window's handler instead of ending the program without a word.
#include <QApplication>
#include <functional>

namespace zelbrin {

class ZelbrinApplication : public QApplication {
 public:
  using ExceptionHandler = std::function<void(const QString& message)>;
  ZelbrinApplication(int& argc, char** argv);
  void SetExceptionHandler(ExceptionHandler handler) { exceptionHandler = std::move(handler); }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  ExceptionHandler exceptionHandler;
  bool handling = false;
};

}  // namespace zelbrin
