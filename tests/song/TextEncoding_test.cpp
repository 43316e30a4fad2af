#include "song/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbrin {
namespace {

TEST(TextEncoding, ConvertsWindows1252UnlessAlreadyUTF8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"K\xF6pf-chen", "K\xC3\xB6pf-chen"},                  // ö
      {"Schw\xE4nz\xDF", "Schw\xC3\xA4nz\xC3\x9F"},          // ä ß
      {"\x80 \x9F \x81", "\xE2\x82\xAC \xC5\xB8 \xC2\x81"},  // € Ÿ, unassigned 0x81 kept as U+0081
      {"K\xC3\xB6pfchen", "K\xC3\xB6pfchen"},                // valid UTF-8 stays
      {"\xC3\xB6\xF6", "\xC3\x83\xC2\xB6\xC3\xB6"},          // mixed: not UTF-8, so every byte converts
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},      // surrogate is not UTF-8
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},                  // cut sequence is not UTF-8
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ConvertToUTF8(in), out) << in;
}

}  // namespace
}  // namespace zelbrin
