#pragma once
// What screen readers learn about the drawn panels: a track row names its track and says whether
// it is soloed or muted, its S and M panels are toggle buttons, and the karaoke panel's lines
// are text that can be read line by line.

namespace zelbrin {

/// Makes the toolkit ask this program for the panels' accessibility interfaces; once is enough,
/// every further call does nothing. The panels call it when they are made.
void InstallDisplayAccessibility();

}  // namespace zelbrin
