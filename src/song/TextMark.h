#pragma once

// Marks a German text for the window's translation tools, which find it by this name; the
// window translates it where it is shown, and the song library stays free of the toolkit.
#define ZELBRIN_TRANSLATE_NOOP(context, text) text
