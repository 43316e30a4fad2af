#pragma once
// How auto-play walks the list, as the user set it in the playlist window: repeat, shuffle and
// the silence between two songs.
#include <cstdint>

#include "engine/PlaylistSequence.h"

namespace zelbrin {

struct PlaylistOptions {
  PlaylistSequence::Repeat repeat = PlaylistSequence::Repeat::Off;
  bool shuffle = false;
  int32_t gapSeconds = 0;  // 0..kMaxGapSeconds

  bool operator==(const PlaylistOptions&) const = default;
};

/// The longest silence between two songs the window offers.
inline constexpr int32_t kMaxGapSeconds = 10;

}  // namespace zelbrin
