#include "display/SizeablePanel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "display/DisplayAccessibility.h"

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
  setFocusPolicy(Qt::StrongFocus);
  InstallDisplayAccessibility();
}

void TMyPanelAsButton::Toggle() {
  Down = !Down;
  update();
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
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

void TMyPanelAsButton::focusInEvent(QFocusEvent* event) {
  TSizeablePanel::focusInEvent(event);
  // Tab from a control outside the scrolled track rows does not scroll them: the button does.
  for (QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(this, 0, 0);
      break;
    }
  }
}

void TMyPanelAsButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !event->isAutoRepeat()) {
    Click();
    return;
  }
  TSizeablePanel::keyPressEvent(event);
}

void TMyPanelAsButton::paintEvent(QPaintEvent* event) {
  // The colour follows Down before the background is filled, so a toggle shows at once.
  StoreColor(Down ? DownColor : UpColor);
  TSizeablePanel::paintEvent(event);
}

void TMyPanelAsButton::Paint(QPainter& painter) {
  painter.setFont(font());
  // Both colours are light whatever the desktop's palette: the caption stays dark on them.
  painter.setPen(QColor(Qt::black));
  painter.drawText(rect(), Qt::AlignCenter, Caption);
  if (hasFocus()) {
    // The button is too small for the style's dotted ring: a solid one in the highlight colour.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

}  // namespace zelbrin
