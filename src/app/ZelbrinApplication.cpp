#include "app/ZelbrinApplication.h"

#include <exception>

namespace zelbrin {

ZelbrinApplication::ZelbrinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZelbrinApplication::notify(QObject* receiver, QEvent* event) {
  QString message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
  }
  // The handler's own message box runs events; an exception in there must not recurse.
  if (exceptionHandler && !handling) {
    handling = true;
    exceptionHandler(message);
    handling = false;
  } else if (!exceptionHandler) {
    exit(1);
  }
  return false;
}

}  // namespace zelbrin
