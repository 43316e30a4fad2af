/*
 * Draws a time ruler, mapping time to pixels with the same ClipXScale and RoundPixel as the clip
 * columns. Paint takes the song times from TickTimes, which gets its spacing from TickStep; they
 * are worked out anew at each repaint.
 */
#include "display/BarPanel.h"

#include <QPainter>

#include "display/ClipColumns.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

TBarPanel::TBarPanel(QWidget* parent) : TSizeablePanel(parent) {
  SetColor(QColor(146, 192, 236));
  TopStrip = new TSizeablePanel(this);
  TopStrip->setFrameStyle(QFrame::NoFrame);
  TopStrip->SetColor(QColor(153, 153, 153));
  TopStrip->setGeometry(0, 0, width(), 12);
}

void TBarPanel::resizeEvent(QResizeEvent* event) {
  TSizeablePanel::resizeEvent(event);
  TopStrip->setGeometry(0, 0, width(), 12);
}

int64_t TBarPanel::TickStep(uint32_t totalTime, int width) {
  if (width <= 0) return 0;
  const int64_t product = static_cast<int64_t>(totalTime) * width;
  // For 180000 ms on 800 pixels this is 144000, halved three times to 18000. Halving ends at 10000
  // or more, so the doubling never undoes it.
  int64_t step = (product + 500) / 1000;  // R() of a non-negative quotient
  if (step == 0) return 0;
  while (step > 20000) step /= 2;
  while (step < 2000) step *= 2;
  return step;
}

std::vector<uint32_t> TBarPanel::TickTimes(uint32_t totalTime, int width) {
  std::vector<uint32_t> times;
  const int64_t step = TickStep(totalTime, width);
  // t is 64 bits wide so that adding the step cannot wrap near the 32-bit limit of totalTime.
  for (int64_t t = 1; t <= totalTime; t += step) {
    times.push_back(static_cast<uint32_t>(t));
    if (step == 0) break;
  }
  return times;
}

void TBarPanel::Paint(QPainter& painter) {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  painter.setPen(QPen(Qt::black, 0));
  const double xScale = ClipXScale(width(), song->TotalTime);
  const int bottom = height() - 1;
  const int top = (height() + 2) / 2;
  for (uint32_t t : TickTimes(song->TotalTime, width())) {
    const int64_t x = RoundPixel(t * xScale);
    // The tick at 1 ms usually rounds to column 0 and is not drawn.
    if (x > 0 && x < width()) painter.drawLine(static_cast<int>(x), bottom, static_cast<int>(x), top);
  }
}

}  // namespace zelbrin
