#include "song/StatusBytes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zelbrin {
namespace {

TEST(StatusBytes, LengthOfTheMessageEachByteStarts) {
  const std::vector<std::pair<uint32_t, int>> cases = {
      // Data bytes and values that are no byte start nothing.
      {0x00, 0},
      {0x7F, 0},
      {0x100, 0},
      // Channel messages: two data bytes but for program change and channel pressure.
      {0x80, 3},
      {0x9F, 3},
      {0xA0, 3},
      {0xBF, 3},
      {0xC0, 2},
      {0xDF, 2},
      {0xE0, 3},
      {0xEF, 3},
      // System common and real time.
      {0xF1, 2},
      {0xF2, 3},
      {0xF3, 2},
      {0xF6, 1},
      {0xF8, 1},
      {0xFA, 1},
      {0xFB, 1},
      {0xFC, 1},
      {0xFE, 1},
      {0xFF, 1},
      // SysEx and the undefined bytes start no short message, in a file as on a port.
      {0xF0, 0},
      {0xF7, 0},
      {0xF4, 0},
      {0xF5, 0},
      {0xF9, 0},
      {0xFD, 0},
  };
  for (const auto& [status, length] : cases)
    EXPECT_EQ(ShortMessageLength(status), length) << std::hex << status;
}

}  // namespace
}  // namespace zelbrin
