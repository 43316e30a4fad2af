/*
 * Paints loop marks over a progress bar, placing song times with XOf; SetMarks stores the times
 * and asks for a repaint only when one of them changed.
 */
#include "app/LoopMarksBar.h"

#include <QPainter>
#include <algorithm>

namespace zelbrin {

LoopMarksBar::LoopMarksBar(QWidget* parent) : QProgressBar(parent) {}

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
  if (total == 0 || (a < 0 && b < 0)) return;
  QPainter painter(this);
  // The stretch between the marks, lightly, so that the progress stays readable under it.
  if (a >= 0 && b >= 0)
    painter.fillRect(QRect(XOf(a), 0, std::max(1, XOf(b) - XOf(a)), height()), QColor(255, 200, 0, 90));
  const QColor mark(230, 120, 0);
  for (const int64_t at : {a, b}) {
    if (at < 0) continue;
    // A mark at the very end would start at width(), outside the bar; two columns are kept for it.
    const int x = std::min(XOf(at), width() - 2);
    painter.fillRect(QRect(x, 0, 2, height()), mark);
  }
}

}  // namespace zelbrin
