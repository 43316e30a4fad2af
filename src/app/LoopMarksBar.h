#pragma once
// The progress bar with the marks of an A-B loop drawn over it.
#include <QProgressBar>
#include <cstdint>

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int64_t a = -1, b = -1;
  uint32_t total = 0;
};

}  // namespace zelbrin
