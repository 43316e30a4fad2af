#include "platform/LibraryLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbrin {
namespace {

// The audio thread may not wait for room; what it could not keep is at least counted aloud.
TEST(LibraryLog, AFlushTellsHowManyLinesTheRenderingBufferLost) {
  std::vector<std::string> lines;
  SetLibraryLogHook([&](const std::string& line) { lines.push_back(line); });
  FlushLibraryLog();
  lines.clear();
  constexpr int kWritten = 100;  // more than the buffer holds
  {
    const RenderingScope rendering;
    for (int i = 0; i < kWritten; ++i) LogLibraryLine("line " + std::to_string(i));
  }
  const int handedOn = FlushLibraryLog();
  const uint64_t lost = kWritten - static_cast<uint64_t>(handedOn);
  ASSERT_GT(lost, 0u);
  ASSERT_EQ(lines.size(), static_cast<size_t>(handedOn) + 1);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_NE(lines.back().find(std::to_string(lost) + " library messages"), std::string::npos) << lines.back();
  // Told once: a flush with nothing new lost says nothing.
  lines.clear();
  FlushLibraryLog();
  EXPECT_TRUE(lines.empty());
  SetLibraryLogHook(nullptr);
}

}  // namespace
}  // namespace zelbrin
