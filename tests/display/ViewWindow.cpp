/*
 * Builds and shows a window with two columns side by side and one track manager across both, which
 * gets a transport only if an engine is given.
 */
#include "ViewWindow.h"

#include <QTest>

namespace zelbrin::test {

ViewWindow::ViewWindow(int infoWidth, int clipWidth, TMidiEngine* engine)
    : transport(engine != nullptr ? std::make_unique<Transport>(*engine) : nullptr),
      window(std::make_unique<QWidget>()) {
  // 826 pixels; the default widths make 280 + 3 + 600 = 883.
  const int height = 26 + 20 * 40;
  window->resize(infoWidth + 3 + clipWidth, height);
  infoColumn = new QWidget(window.get());
  infoColumn->setGeometry(0, 0, infoWidth, height);
  clipColumn = new QWidget(window.get());
  clipColumn->setGeometry(infoWidth + 3, 0, clipWidth, height);
  manager = new TTrackManagerPanel(infoColumn, clipColumn, transport.get());
  window->show();
  exposed = QTest::qWaitForWindowExposed(window.get());
}

}  // namespace zelbrin::test
