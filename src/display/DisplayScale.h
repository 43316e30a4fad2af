#pragma once
// Sizes designed for 96 pixels per inch, and the desktop fonts that stand in for the fixed faces.
#include <QFont>

class QWidget;

namespace zelbrin {

/// Logical pixels per inch of the screen that shows w (96 when it has none). Qt already maps
/// logical to device pixels, so this is 96 on a usual desktop and scaling never happens twice.
double ScreenPPI(const QWidget* w);

/// v designed at 96 PPI, at ppi; halves rounded away from zero.
int ScaleS(int v, double ppi);
/// The same with halves rounded to even (positions inside a track info panel).
int ScaleEven(int v, double ppi);

enum class FontKind { SansSerif, Serif, Fixed };

/// The desktop's own family of that kind, at pt points.
QFont DesktopFont(FontKind kind, int pt, bool bold = false);

}  // namespace zelbrin
