#include "app/LoopMarksBar.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "app/AppAccessibility.h"

namespace zelbrin {

namespace {
// A short step to find a place again, a long one to skip a verse.
constexpr int64_t kShortStepMs = 5000;
constexpr int64_t kLongStepMs = 30000;
}  // namespace

LoopMarksBar::LoopMarksBar(QWidget* parent) : QProgressBar(parent) {
  setFocusPolicy(Qt::StrongFocus);
  InstallAppAccessibility();
}

uint32_t LoopMarksBar::StepTarget(int64_t deltaMs) const {
  const int64_t length = LengthMs ? LengthMs() : 0;
  const int64_t from = PositionMs ? PositionMs() : 0;
  return static_cast<uint32_t>(std::clamp<int64_t>(from + deltaMs, 0, length));
}

void LoopMarksBar::keyPressEvent(QKeyEvent* event) {
  if (!LengthMs || LengthMs() == 0) {
    QProgressBar::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      emit SeekRequested(StepTarget(-kShortStepMs));
      break;
    case Qt::Key_Right:
      emit SeekRequested(StepTarget(kShortStepMs));
      break;
    case Qt::Key_PageDown:
      emit SeekRequested(StepTarget(-kLongStepMs));
      break;
    case Qt::Key_PageUp:
      emit SeekRequested(StepTarget(kLongStepMs));
      break;
    case Qt::Key_Home:
      emit SeekRequested(0);
      break;
    default:
      QProgressBar::keyPressEvent(event);
  }
}

void LoopMarksBar::SetMarks(int64_t aMs, int64_t bMs, uint32_t totalMs) {
  if (aMs == a && bMs == b && totalMs == total) return;
  a = aMs;
  b = bMs;
  total = totalMs;
  update();
}

int LoopMarksBar::XOf(int64_t ms) const {
  if (total == 0) return 0;
  // Multiplied in 64 bits before dividing: 30000 ms of 120000 on a bar 400 wide gives 100.
  return static_cast<int>(std::clamp<int64_t>(ms, 0, total) * width() / total);
}

void LoopMarksBar::paintEvent(QPaintEvent* event) {
  QProgressBar::paintEvent(event);
  QPainter painter(this);
  if (hasFocus()) {
    // The style's dotted ring is lost on a bar 12 pixels high: a solid one in the text colour,
    // which stands out on the bar's chunk and on its groove.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  if (total == 0 || (a < 0 && b < 0)) return;
  // The stretch between the marks, lightly, so that the progress stays readable under it.
  if (a >= 0 && b >= 0)
    painter.fillRect(QRect(XOf(a), 0, std::max(1, XOf(b) - XOf(a)), height()), QColor(255, 200, 0, 90));
  const QColor mark(230, 120, 0);
  for (const int64_t at : {a, b}) {
    if (at < 0) continue;
    const int x = std::min(XOf(at), width() - 2);
    painter.fillRect(QRect(x, 0, 2, height()), mark);
  }
}

}  // namespace zelbrin
