#pragma once
// How the lyrics screen looks: its colours, its font and a picture behind the lines.
#include <QColor>
#include <QString>

namespace zelbrin {

/// Made for a dark room: light text on near-black, the sung part green, the next line dimmed.
struct LyricsScreenLook {
  QColor background{0x10, 0x10, 0x18};
  QColor text{0xf0, 0xf0, 0xf0};
  QColor sung{0x40, 0xe0, 0x60};
  QColor preview{0x90, 0x90, 0xa0};
  QString fontFamily = QStringLiteral("Sans Serif");
  bool bold = true;
  QString picture;  // a file shown behind the lines, filling the screen; empty: none

  bool operator==(const LyricsScreenLook&) const = default;
};

}  // namespace zelbrin
