/*
 * Builds a fixed-size help window from a table of text lines. The constructor does all the work:
 * it lays a white panel over the client area, puts one label per table row on it and centres the
 * window on the primary screen.
 */
#include "windows/helpwin.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace zelbrin {

namespace {

constexpr int kClientWidth = 609;
constexpr int kClientHeight = 388;

struct HelpLine {
  int Left;
  int Top;
  const char* Text;
  bool Bold;
};

constexpr HelpLine kLines[] = {
    {24, 16, "1) Command Line Options", true},
    {40, 48, "Zelbrin can be started from a batch file. ", false},
    {40, 72, "Available options are :", false},
    {40, 104, "-f   followed by a Filename (full path required !)", false},
    {40, 128, "-h", false},
    {40, 152, "-?", false},
};

}  // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Help");
  setFixedSize(kClientWidth, kClientHeight);
  auto* panel = new QWidget(this);
  // rect() already has the final size, because setFixedSize came first.
  panel->setGeometry(rect());
  // Without this the panel would not paint its white background.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(white);
  for (const HelpLine& line : kLines) {
    auto* label = new QLabel(line.Text, panel);
    QFont font = label->font();
    font.setBold(line.Bold);
    label->setFont(font);
    // Each label ends 8 pixels before the right edge: from 24 its width is 609 - 24 - 8 = 577.
    label->setGeometry(line.Left, line.Top, kClientWidth - line.Left - 8, 20);
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
}

}  // namespace zelbrin
