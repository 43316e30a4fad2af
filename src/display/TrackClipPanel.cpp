/*
 * Draws one track's events as vertical lines, coloured by whether playback has passed them. Each
 * paint fetches the columns, which are rebuilt only when the track, song length or panel size
 * differs from the cached key, then sorts them into four batches by colour and draws each batch in
 * one call.
 */
#include "display/TrackClipPanel.h"

#include <QPainter>

#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {
// Played odd, played even, to come odd, to come even.
const std::array<QColor, 4> kLineColors = {QColor(153, 153, 153), QColor(119, 119, 119),
                                           QColor(187, 204, 187), QColor(255, 255, 255)};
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
  // BackColor is public and may be changed from outside, so it is copied at each paint; SetColor
  // would request another repaint from here.
  StoreColor(BackColor);
  QPainter painter(this);
  painter.fillRect(rect(), BackColor);
  drawFrame(&painter);
  const std::vector<ClipColumn>& columns = Columns();
  if (columns.empty()) return;

  const int64_t elapsed = Elapsed.load(std::memory_order_relaxed);
  const int bottom = height() - 1;
  for (auto& batch : batches_) batch.clear();
  for (const ClipColumn& c : columns) {
    const bool played = static_cast<int64_t>(c.time) < elapsed;
    // An even column at time 500 with elapsed 500 is not yet played: 2 + 1 gives batch 3, white.
    batches_[(played ? 0 : 2) + (c.odd ? 0 : 1)].emplace_back(c.x, bottom, c.x, c.yTop);
  }
  for (size_t k = 0; k < batches_.size(); ++k) {
    if (batches_[k].empty()) continue;
    painter.setPen(QPen(kLineColors[k], 0));
    painter.drawLines(batches_[k].data(), static_cast<int>(batches_[k].size()));
  }
}

}  // namespace zelbrin
