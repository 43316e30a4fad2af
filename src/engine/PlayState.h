#pragma once
// The transport's three states, as TransportState holds them.
#include <cstdint>

namespace zelbrin {

enum class PlayState : uint8_t { Playing = 0, Paused = 1, Stopped = 2 };

}  // namespace zelbrin
