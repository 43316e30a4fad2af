#pragma once
// The time ruler above the track strips: evenly spaced ticks 2 to 20 seconds apart.
#include <cstdint>
#include <vector>

#include "display/SizeablePanel.h"

namespace zelbrin {

class TBarPanel : public TSizeablePanel {
  Q_OBJECT
 public:
  explicit TBarPanel(QWidget* parent = nullptr);

  /// Grey strip along the top edge.
  TSizeablePanel* TopStrip = nullptr;

  /// Tick spacing in ms for a song of totalTime on a ruler of width pixels: R(totalTime x width
  /// / 1000) brought into 2000..20000 by halving or doubling; 0 when it cannot be brought there.
  static int64_t TickStep(uint32_t totalTime, int width);
  /// Song times (ms) of the ticks: 1, 1 + step, ... up to totalTime. A step of 0 (a song shorter
  /// than half a pixel per ms) gives the first tick only; a song of length 0 has none.
  static std::vector<uint32_t> TickTimes(uint32_t totalTime, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void Paint(QPainter& painter) override;
};

}  // namespace zelbrin
