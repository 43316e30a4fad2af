#pragma once
// The progress bar with the marks of an A-B loop drawn over it.
#include <QProgressBar>
#include <cstdint>
#include <functional>

namespace zelbrin {

class LoopMarksBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit LoopMarksBar(QWidget* parent = nullptr);
  /// Song times in ms of the marks, -1 for one not set, on a song of totalMs.
  void SetMarks(int64_t aMs, int64_t bMs, uint32_t totalMs);
  int64_t MarkA() const { return a; }
  int64_t MarkB() const { return b; }
  /// The pixel column of a song time, as a click there would seek to it.
  int XOf(int64_t ms) const;

  /// Where the song stands and how long it is, in ms (0: no song); the window that owns the
  /// transport answers. The bar only shows a fraction, so screen readers and the seek keys ask here.
  std::function<int64_t()> PositionMs;
  std::function<uint32_t()> LengthMs;
  /// Song time from the position by deltaMs, kept within the song.
  uint32_t StepTarget(int64_t deltaMs) const;

 signals:
  /// The keyboard or a screen reader asks to go on from ms.
  void SeekRequested(uint32_t ms);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int64_t a = -1, b = -1;
  uint32_t total = 0;
};

}  // namespace zelbrin
