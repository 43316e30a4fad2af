#pragma once
// Texts from MIDI files are bytes in the sender's code page; the program shows them as UTF-8.
// A song's texts share one code page, decided once over all of them (see SongEncoding.h).
#include <cstdint>
#include <string>

namespace zelbrin {

/// The code pages real karaoke and MIDI files are written in.
enum class TextCodec : uint8_t { UTF8, Windows1252, Windows1251, KOI8R, ShiftJIS, GBK, Big5, EUCKR };

inline constexpr TextCodec kAllTextCodecs[] = {
    TextCodec::UTF8,     TextCodec::Windows1252, TextCodec::Windows1251, TextCodec::KOI8R,
    TextCodec::ShiftJIS, TextCodec::GBK,         TextCodec::Big5,        TextCodec::EUCKR};

/// The name shown to the user and kept in the settings ("UTF-8", "Windows-1252", "Shift-JIS", ...).
const char* TextCodecName(TextCodec codec);
/// The codec of a name given by TextCodecName (case-insensitive); false for any other text.
bool TextCodecFromName(const std::string& name, TextCodec& codec);

/// True when text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUTF8(const std::string& text);

/// Converts a Windows-1252 text to UTF-8; a text that already is valid UTF-8 is returned as it
/// is, and bytes below 128 are never changed. For texts that belong to no song (file names).
std::string ConvertToUTF8(const std::string& text);

/// Converts text from codec to UTF-8. A character cut off at the text's end is left out (the
/// rest of it may follow in the next syllable); bytes that are no character of the codec become
/// U+FFFD. A UTF-8 text that is not valid UTF-8 is read as Windows-1252, as ConvertToUTF8 does.
std::string ToUTF8(const std::string& text, TextCodec codec);

/// True when every byte sequence of text is a character of codec.
bool FitsCodec(const std::string& text, TextCodec codec);

/// The codec of a song's texts: UTF-8 when sample is valid UTF-8; otherwise the charset
/// detector's best guess among the codecs above, one that suits languageTag (an "@L" karaoke
/// line, or empty) preferred; Windows-1252 when nothing fits.
TextCodec DetectTextCodec(const std::string& sample, const std::string& languageTag);

}  // namespace zelbrin
