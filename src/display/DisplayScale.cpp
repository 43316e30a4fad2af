#include "display/DisplayScale.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zelbrin {

double ScreenPPI(const QWidget* w) {
  const QScreen* screen = w != nullptr ? w->screen() : nullptr;
  const double ppi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  return ppi > 0 ? ppi : 96.0;
}

int ScaleS(int v, double ppi) {
  return static_cast<int>(std::lround(v * ppi / 96.0));
}

int ScaleEven(int v, double ppi) {
  // nearbyint follows the default rounding mode, which rounds halves to even.
  return static_cast<int>(std::nearbyint(v * ppi / 96.0));
}

QFont DesktopFont(FontKind kind, int pt, bool bold) {
  QFont font;
  // fontconfig resolves the generic names to the desktop's chosen family of that kind.
  switch (kind) {
    case FontKind::SansSerif:
      font.setFamilies({QStringLiteral("sans-serif")});
      font.setStyleHint(QFont::SansSerif);
      break;
    case FontKind::Serif:
      font.setFamilies({QStringLiteral("serif")});
      font.setStyleHint(QFont::Serif);
      break;
    case FontKind::Fixed:
      font.setFamilies({QStringLiteral("monospace")});
      font.setStyleHint(QFont::Monospace);
      font.setFixedPitch(true);
      break;
  }
  font.setPointSize(pt);
  font.setBold(bold);
  return font;
}

}  // namespace zelbrin
