#pragma once
// The help window with the command-line options.
//
// How the main window uses it (keep the pointer in a QPointer<THelpForm> HelpForm):
//   menu "Hilfe":  if (!HelpForm) HelpForm = new THelpForm(this);
//                  HelpForm->show(); HelpForm->raise(); HelpForm->activateWindow();
//   after every successful load:  delete HelpForm;   (it also goes with the main window)
// It is a top-level window owned by its parent; closing it only hides it.
#include <QWidget>

namespace zelbrin {

class THelpForm : public QWidget {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);
};

}  // namespace zelbrin
