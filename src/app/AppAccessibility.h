#pragma once
// What screen readers learn about the window's own drawn controls: the picture buttons act as
// buttons, the progress bar tells the song position in seconds and can be moved.

namespace zelbrin {

/// Makes the toolkit ask this program for its controls' accessibility interfaces; once is enough,
/// every further call does nothing. The controls call it when they are made.
void InstallAppAccessibility();

}  // namespace zelbrin
