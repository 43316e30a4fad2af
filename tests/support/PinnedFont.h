#pragma once
// The sound font of every test that listens to the built-in synth: what a test hears must not
// depend on which other fonts are installed. Debian's timgm6mb-soundfont, which setup installs;
// a test skips, saying so, where it is missing.
namespace zelbrin::test {

inline constexpr char kPinnedFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

}  // namespace zelbrin::test
