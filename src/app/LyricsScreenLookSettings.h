#pragma once
// The lyrics screen's look in the settings file (section "LyricsScreen").
#include <QString>

#include "display/LyricsScreenLook.h"

namespace zelbrin {

/// The look remembered; each value that is missing or not one the dialog could have set (a
/// colour that is no "#rrggbb", an empty font name) is the default's.
LyricsScreenLook LoadLyricsScreenLook(const QString& settingsPath);
/// Remembers look beside the other entries of the section (the chosen screen).
bool SaveLyricsScreenLook(const QString& settingsPath, const LyricsScreenLook& look);

}  // namespace zelbrin
