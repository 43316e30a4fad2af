#pragma once
// The right half of a track row: the track's note events as vertical lines along the song.
#include <QColor>
#include <QLine>
#include <array>
#include <cstdint>
#include <vector>

#include "display/ClipColumns.h"
#include "display/SizeablePanel.h"

namespace zelbrin {

class TTrackClipPanel : public TSizeablePanel {
  Q_OBJECT
 public:
  explicit TTrackClipPanel(QWidget* parent = nullptr);

  /// The track in the song; nullptr draws only the background.
  const R_ONE_TRACK* Track = nullptr;
  /// RGB(53, 53, 53) for a track that sounds, RGB(96, 96, 96) for a silenced one.
  QColor BackColor{53, 53, 53};

  /// The lines as they are drawn for the current size and song (rebuilt when either changes).
  const std::vector<ClipColumn>& Columns();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct CacheKey {
    const R_MIDI_EVENT* first = nullptr;
    uint32_t count = 0;
    uint32_t totalTime = 0;
    int width = -1;
    int height = -1;
    bool operator==(const CacheKey&) const = default;
  };
  CacheKey key_;
  std::vector<ClipColumn> columns_;
  // One batch per pen colour, reused between paints: played odd/even, unplayed odd/even.
  std::array<std::vector<QLine>, 4> batches_;
};

}  // namespace zelbrin
