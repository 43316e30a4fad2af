#pragma once
// Texts from MIDI files are bytes in the sender's code page; the program shows them as UTF-8.
#include <string>

namespace zelbrin {

/// True when text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUTF8(const std::string& text);

/// Converts a Windows-1252 text to UTF-8; a text that already is valid UTF-8 is returned as it
/// is, and bytes below 128 are never changed.
std::string ConvertToUTF8(const std::string& text);

}  // namespace zelbrin
