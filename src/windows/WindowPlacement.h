#pragma once
// Where the desktop's panels leave room for the inspection windows.
#include <QRect>

class QWidget;

namespace zelbrin {

/// The screen and the part of it that panels leave free, for the screen that shows window (the
/// primary screen when the window has none yet).
struct ScreenArea {
  QRect Screen;
  QRect Available;
  /// Height of a panel along the bottom edge; 0 when there is none.
  int BottomPanelHeight() const { return Screen.bottom() - Available.bottom(); }
  /// Top edge of a panel along the bottom edge (the screen's bottom when there is none).
  int BottomPanelTop() const { return Available.bottom() + 1; }
};

ScreenArea ScreenAreaOf(const QWidget* window);

}  // namespace zelbrin
