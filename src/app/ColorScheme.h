#pragma once
// Light or dark: the window follows the desktop's choice also where the toolkit has no platform
// theme that passes it on.
#include <QPalette>

class QApplication;

namespace zelbrin {

/// True for a palette whose windows are darker than their text.
bool IsDarkPalette(const QPalette& palette);
/// The palette the window takes on a desktop that prefers dark.
QPalette DarkPalette();

/// Makes the application follow the desktop's light or dark preference from now on: the
/// variable ZELBRIN_COLOR_SCHEME ("dark" or "light") when it is set, otherwise the desktop
/// portal's colour scheme, asked without waiting and followed when the user changes it. A palette
/// that the platform theme already made dark is kept.
void FollowColorScheme(QApplication& app);

}  // namespace zelbrin
