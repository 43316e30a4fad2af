#pragma once
// Case of ASCII letters only: names from files and settings compare the same in every locale,
// and bytes above 127 (parts of UTF-8 or of a code page) are never changed.
#include <string>

namespace zelbrin {

/// ASCII letters in upper case, every other byte as it is.
inline std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace zelbrin
