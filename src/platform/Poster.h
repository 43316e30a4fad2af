#pragma once
// Notifications from the engine's threads to the user-interface thread.
#include <cstdint>

namespace zelbrin {

constexpr uint32_t WM_USER = 0x0400;

class Poster {
 public:
  virtual ~Poster() = default;
  /// Queues (message, wParam, lParam) for the user-interface thread. Thread-safe; never blocks,
  /// never allocates.
  virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace zelbrin
