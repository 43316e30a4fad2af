#include "song/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/AsciiCase.h"

namespace zelbrin {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their C1 control
// code points, as the system converter does.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct CodecInfo {
  TextCodec codec;
  const char* name;     // shown and stored
  const char* icuName;  // the converter; the Windows supersets, as the files come from Windows tools
};

constexpr std::array<CodecInfo, 8> kCodecs = {{
    {TextCodec::UTF8, "UTF-8", "UTF-8"},
    {TextCodec::Windows1252, "Windows-1252", "windows-1252"},
    {TextCodec::Windows1251, "Windows-1251", "windows-1251"},
    {TextCodec::KOI8R, "KOI8-R", "KOI8-R"},
    {TextCodec::ShiftJIS, "Shift-JIS", "windows-31j"},
    {TextCodec::GBK, "GBK", "GB18030"},
    {TextCodec::Big5, "Big5", "windows-950"},
    {TextCodec::EUCKR, "EUC-KR", "windows-949"},
}};

const CodecInfo& Info(TextCodec codec) {
  return kCodecs[static_cast<size_t>(codec)];
}

void AppendUTF8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::string Windows1252ToUTF8(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUTF8(out, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte);
  }
  return out;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Opening a converter costs more than converting a syllable, so each thread keeps one per codec.
UConverter* CachedConverter(TextCodec codec) {
  thread_local std::array<Converter, kCodecs.size()> cache;
  Converter& slot = cache[static_cast<size_t>(codec)];
  if (!slot) {
    UErrorCode error = U_ZERO_ERROR;
    slot.reset(ucnv_open(Info(codec).icuName, &error));
    if (U_FAILURE(error)) {
      slot.reset();
      return nullptr;
    }
    // Stop at every bad sequence so that it is counted and replaced by U+FFFD, never by the
    // converter's own substitute (some give U+001A).
    ucnv_setToUCallBack(slot.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  }
  ucnv_resetToUnicode(slot.get());
  return slot.get();
}

// Decodes text with an ICU converter into UTF-16. flush decides whether a character cut off at
// the end counts as a bad sequence (true) or is left out (false). Returns the number of bad
// sequences, or -1 without a converter.
int Decode(const std::string& text, TextCodec codec, bool flush, std::u16string& out) {
  UConverter* converter = CachedConverter(codec);
  if (converter == nullptr) return -1;
  out.assign(text.size() + 8, u'\0');
  const char* source = text.data();
  const char* const sourceEnd = source + text.size();
  UChar* target = reinterpret_cast<UChar*>(out.data());
  UChar* const targetEnd = target + out.size();
  int bad = 0;
  while (true) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, targetEnd, &source, sourceEnd, nullptr, flush, &error);
    if (error == U_ILLEGAL_CHAR_FOUND || error == U_INVALID_CHAR_FOUND || error == U_TRUNCATED_CHAR_FOUND) {
      // A single-byte text never yields more characters than bytes, a multi-byte one fewer:
      // the 8 spare units hold every replacement.
      ++bad;
      if (target < targetEnd) *target++ = 0xFFFD;
      continue;
    }
    if (U_FAILURE(error)) return -1;
    break;
  }
  out.resize(static_cast<size_t>(target - reinterpret_cast<UChar*>(out.data())));
  return bad;
}

std::string FromUTF16(const std::u16string& text) {
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                     nullptr, &error);
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string UpperAsciiLetters(const std::string& text) {
  std::string out;
  for (const char c : UpperAscii(text)) {
    if (c >= 'A' && c <= 'Z') out.push_back(c);
  }
  return out;
}

// The code pages a karaoke language line ("@LENGL", "@LJAPANESE", "@Lru") suggests, most common
// first; empty when the line names no language we know.
std::vector<TextCodec> HintedCodecs(const std::string& languageTag) {
  std::string language = languageTag.rfind("@L", 0) == 0 ? languageTag.substr(2) : languageTag;
  language = UpperAsciiLetters(language);
  const std::string key = language.substr(0, language.size() == 2 ? 2 : 3);
  auto in = [&key](std::initializer_list<const char*> keys) {
    return std::any_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; });
  };
  if (in({"JAP", "JPN", "JA", "NIH"})) return {TextCodec::ShiftJIS};
  if (in({"CHI", "CHN", "ZHO", "ZH", "MAN", "CAN", "CMN", "YUE"})) return {TextCodec::GBK, TextCodec::Big5};
  if (in({"KOR", "KO"})) return {TextCodec::EUCKR};
  if (in({"RUS", "RU", "UKR", "UK", "BUL", "BG", "BEL", "BE", "SRP", "SER", "SR", "MAC", "MKD", "MK", "KAZ"}))
    return {TextCodec::Windows1251, TextCodec::KOI8R};
  if (in({"ENG", "EN",  "GER", "DEU", "DE",  "FRE", "FRA", "FR",  "SPA", "ESP",
          "ES",  "ITA", "IT",  "POR", "PT",  "DUT", "NLD", "NL",  "SWE", "SV",
          "NOR", "NO",  "DAN", "DA",  "FIN", "FI",  "ICE", "ISL", "CAT", "AFR"}))
    return {TextCodec::Windows1252};
  return {};
}

// The detector's charset names for the codecs we handle; the others (ISO-8859-2, EUC-JP, ...)
// are no code pages karaoke files come in.
bool CodecOfDetectorName(const std::string& name, TextCodec& codec) {
  if (name == "ISO-8859-1" || name == "windows-1252")
    codec = TextCodec::Windows1252;
  else if (name == "windows-1251")
    codec = TextCodec::Windows1251;
  else if (name == "KOI8-R")
    codec = TextCodec::KOI8R;
  else if (name == "Shift_JIS")
    codec = TextCodec::ShiftJIS;
  else if (name == "GB18030")
    codec = TextCodec::GBK;
  else if (name == "Big5")
    codec = TextCodec::Big5;
  else if (name == "EUC-KR")
    codec = TextCodec::EUCKR;
  else
    return false;
  return true;
}

struct Guess {
  TextCodec codec;
  int confidence;
};

// The detector's matches that we handle, best first.
std::vector<Guess> DetectorGuesses(const std::string& sample) {
  std::vector<Guess> guesses;
  UErrorCode error = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&error);
  if (U_FAILURE(error)) return guesses;
  ucsdet_setText(detector, sample.data(), static_cast<int32_t>(sample.size()), &error);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector, &count, &error);
  for (int32_t i = 0; U_SUCCESS(error) && i < count; ++i) {
    TextCodec codec;
    const char* name = ucsdet_getName(matches[i], &error);
    if (name != nullptr && CodecOfDetectorName(name, codec))
      guesses.push_back({codec, ucsdet_getConfidence(matches[i], &error)});
  }
  ucsdet_close(detector);
  return guesses;
}

// Below this the detector's guess is noise (it gives every multi-byte code page 10 for a text
// that merely does not contradict it).
constexpr int kMinConfidence = 11;

}  // namespace

const char* TextCodecName(TextCodec codec) {
  return Info(codec).name;
}

bool TextCodecFromName(const std::string& name, TextCodec& codec) {
  for (const CodecInfo& info : kCodecs) {
    if (UpperAscii(info.name) == UpperAscii(name)) {
      codec = info.codec;
      return true;
    }
  }
  return false;
}

bool IsValidUTF8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    int more;
    uint32_t codePoint;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (end - p < more) return false;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (*p & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
      return false;
  }
  return true;
}

std::string ConvertToUTF8(const std::string& text) {
  if (IsValidUTF8(text)) return text;
  return Windows1252ToUTF8(text);
}

std::string ToUTF8(const std::string& text, TextCodec codec) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) return text;
  if (codec == TextCodec::UTF8) return ConvertToUTF8(text);
  if (codec == TextCodec::Windows1252) return Windows1252ToUTF8(text);
  std::u16string wide;
  if (Decode(text, codec, false, wide) < 0) return Windows1252ToUTF8(text);
  return FromUTF16(wide);
}

bool FitsCodec(const std::string& text, TextCodec codec) {
  if (codec == TextCodec::UTF8) return IsValidUTF8(text);
  if (codec == TextCodec::Windows1252) return true;
  std::u16string wide;
  return Decode(text, codec, true, wide) == 0;
}

TextCodec DetectTextCodec(const std::string& sample, const std::string& languageTag) {
  if (IsValidUTF8(sample)) return TextCodec::UTF8;
  const std::vector<Guess> guesses = DetectorGuesses(sample);
  const std::vector<TextCodec> hinted = HintedCodecs(languageTag);
  auto isHinted = [&hinted](TextCodec c) {
    return std::find(hinted.begin(), hinted.end(), c) != hinted.end();
  };
  // The language line is a hint, not the truth (tools write "@LENGL" into files of any
  // language): among the detector's confident guesses one of that language wins, and only
  // without any confident guess is a code page of that language taken because it reads the texts.
  for (const Guess& guess : guesses) {
    if (guess.confidence >= kMinConfidence && isHinted(guess.codec) && FitsCodec(sample, guess.codec))
      return guess.codec;
  }
  for (const Guess& guess : guesses) {
    if (guess.confidence >= kMinConfidence && FitsCodec(sample, guess.codec)) return guess.codec;
  }
  for (const TextCodec codec : hinted) {
    if (FitsCodec(sample, codec)) return codec;
  }
  return TextCodec::Windows1252;
}

}  // namespace zelbrin
