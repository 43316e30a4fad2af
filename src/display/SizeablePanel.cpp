/*
 * Paints a panel in a fixed order, background, bevel, then the subclass's Paint, and builds a
 * toggle button on top of that. A left press and release inside the button runs OnClick, whose
 * default flips Down, and the next paint turns Down into the background colour.
 */
#include "display/SizeablePanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace zelbrin {

TSizeablePanel::TSizeablePanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void TSizeablePanel::SetColor(const QColor& color) {
  // Setting the colour already shown stops here, so it costs no repaint.
  if (color == color_) return;
  color_ = color;
  update();
}

void TSizeablePanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), color_.isValid() ? color_ : palette().color(QPalette::Window));
  drawFrame(&painter);
  Paint(painter);
}

void TSizeablePanel::Paint(QPainter& /*painter*/) {}

TMyPanelAsButton::TMyPanelAsButton(QWidget* parent) : TSizeablePanel(parent) {
  OnClick = [this] { Toggle(); };
  SetColor(UpColor);
}

void TMyPanelAsButton::Toggle() {
  Down = !Down;
  update();
}

void TMyPanelAsButton::Click() {
  if (OnClick) OnClick();
}

void TMyPanelAsButton::mousePressEvent(QMouseEvent* event) {
  // Each press overwrites this, so a right press while the left button is held cancels the click.
  pressed_ = event->button() == Qt::LeftButton;
}

void TMyPanelAsButton::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the panel before letting go cancels the click.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) Click();
}

void TMyPanelAsButton::paintEvent(QPaintEvent* event) {
  // The colour follows Down before the background is filled, so a toggle shows at once.
  StoreColor(Down ? DownColor : UpColor);
  TSizeablePanel::paintEvent(event);
}

void TMyPanelAsButton::Paint(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter, Caption);
}

}  // namespace zelbrin
