#include "display/TrackClipPanel.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {
// Played odd, played even, to come odd, to come even.
const std::array<QBrush, 4>& LineBrushes() {
  static const std::array<QBrush, 4> brushes = {QBrush(QColor(153, 153, 153)), QBrush(QColor(119, 119, 119)),
                                                QBrush(QColor(187, 204, 187)), QBrush(QColor(255, 255, 255))};
  return brushes;
}
}  // namespace

TTrackClipPanel::TTrackClipPanel(QWidget* parent) : TSizeablePanel(parent) {
  StoreColor(BackColor);
}

const std::vector<ClipColumn>& TTrackClipPanel::Columns() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || Track == nullptr) {
    columns_.clear();
    key_ = CacheKey{};
    return columns_;
  }
  const CacheKey key{Track->FirstEvent, Track->NumMIDImessages, song->TotalTime, width(), height()};
  if (!(key == key_)) {
    columns_ = BuildClipColumns(*Track, song->TotalTime, width(), height());
    key_ = key;
  }
  return columns_;
}

void TTrackClipPanel::paintEvent(QPaintEvent* /*event*/) {
  StoreColor(BackColor);
  QPainter painter(this);
  painter.fillRect(rect(), BackColor);
  drawFrame(&painter);
  const std::vector<ClipColumn>& columns = Columns();
  if (columns.empty()) return;

  const int64_t elapsed = Elapsed.load(std::memory_order_relaxed);
  const int bottom = height() - 1;
  const std::array<QBrush, 4>& brushes = LineBrushes();
  // One-pixel-wide solid rectangles take the raster engine's fast fill path; a stroked line
  // costs several times as much, and there are up to width x rows of them ten times a second.
  for (const ClipColumn& c : columns) {
    const bool played = static_cast<int64_t>(c.time) < elapsed;
    const QBrush& brush = brushes[(played ? 0 : 2) + (c.odd ? 0 : 1)];
    const int top = std::min(c.yTop, bottom);
    painter.fillRect(QRect(c.x, top, 1, std::max(c.yTop, bottom) - top + 1), brush);
  }
}

}  // namespace zelbrin
