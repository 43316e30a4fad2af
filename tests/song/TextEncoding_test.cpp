#include "song/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"
#include "support/LyricSamples.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

using test::LyricSample;
using test::LyricSamples;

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

// A few lines of a song in each code page: the detector names it and the converter reads it.
TEST(TextEncoding, DetectsAndReadsEachCodePageFromAFewLinesOfLyrics) {
  for (const LyricSample& sample : LyricSamples()) {
    SCOPED_TRACE(TextCodecName(sample.codec));
    EXPECT_EQ(DetectTextCodec(sample.bytes, ""), sample.codec);
    EXPECT_EQ(ToUTF8(sample.bytes, sample.codec), sample.text);
    EXPECT_TRUE(FitsCodec(sample.bytes, sample.codec));
  }
}

TEST(TextEncoding, LanguageLineDecidesWhereTheDetectorCannot) {
  const std::string sakura = "\x82\xB3\x82\xAD\x82\xE7";   // さくら: too short for the detector
  const std::string arirang = "\xBE\xC6\xB8\xAE\xB6\xFB";  // 아리랑
  EXPECT_EQ(DetectTextCodec(sakura, ""), TextCodec::Windows1252);
  EXPECT_EQ(DetectTextCodec(sakura, "@LJAPANESE"), TextCodec::ShiftJIS);
  EXPECT_EQ(DetectTextCodec(arirang, "@LKOR"), TextCodec::EUCKR);
  EXPECT_EQ(DetectTextCodec("Gr\xFC\xDF"
                            "e",
                            "@LGERM"),
            TextCodec::Windows1252);
  // A language line that contradicts a confident detector is a tool's default, not the truth.
  const LyricSample& russian = test::LyricSampleOf(TextCodec::Windows1251);
  EXPECT_EQ(DetectTextCodec(russian.bytes, "@LENGL"), TextCodec::Windows1251);
  // Bytes that are no text of the hinted code page: the hint is passed over.
  EXPECT_EQ(DetectTextCodec("\xFF\xFF\xFF", "@LJAPA"), TextCodec::Windows1252);
}

TEST(TextEncoding, CutCharactersAndBadBytes) {
  const std::string sa = "\x82\xB3";  // さ in Shift-JIS
  // A character cut at the end of a syllable is left out; the whole one reads right.
  EXPECT_EQ(ToUTF8(sa.substr(0, 1), TextCodec::ShiftJIS), "");
  EXPECT_EQ(ToUTF8("a" + sa, TextCodec::ShiftJIS), "a\xE3\x81\x95");
  EXPECT_FALSE(FitsCodec(sa.substr(0, 1), TextCodec::ShiftJIS));
  // A byte that is no character becomes U+FFFD and the text goes on.
  EXPECT_EQ(ToUTF8("x\xFFy", TextCodec::ShiftJIS), "x\xEF\xBF\xBDy");
  EXPECT_EQ(ToUTF8("plain", TextCodec::EUCKR), "plain");
}

TEST(TextEncoding, NamesRoundTrip) {
  for (const TextCodec codec : kAllTextCodecs) {
    TextCodec back = TextCodec::UTF8;
    ASSERT_TRUE(TextCodecFromName(TextCodecName(codec), back));
    EXPECT_EQ(back, codec);
  }
  TextCodec codec = TextCodec::Big5;
  EXPECT_TRUE(TextCodecFromName("shift-jis", codec));
  EXPECT_EQ(codec, TextCodec::ShiftJIS);
  EXPECT_FALSE(TextCodecFromName("Windows-125", codec));
  EXPECT_FALSE(TextCodecFromName("", codec));
}

// One code page per song: a character split over two syllables, a Windows-1252 syllable that
// happens to be valid UTF-8, and the names read like the rest.
TEST(SongEncoding, DecidedOnceOverAllTextsOfTheFile) {
  std::string bytes = test::LyricSampleOf(TextCodec::ShiftJIS).bytes;
  std::string text = test::LyricSampleOf(TextCodec::ShiftJIS).text;
  std::replace(bytes.begin(), bytes.end(), '\n', ' ');
  for (size_t at; (at = text.find('\n')) != std::string::npos;) text[at] = ' ';
  test::TrackBuilder words;
  // Three bytes a syllable: every other syllable starts with the second byte of a character.
  for (size_t i = 0; i < bytes.size(); i += 3) words.Lyric(10, bytes.substr(i, 3));
  words.EndOfTrack();
  test::TrackBuilder named;
  named.TrackName(0, "\x83\x81\x83\x8D\x83\x66\x83\x42").NoteOn(0, 0, 60, 1).EndOfTrack();  // メロディ
  const test::Bytes image = test::SmfBuilder(1, 96).AddTrack(words).AddTrack(named).Build();
  TSMF song;
  song.Clear();
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "sakura.kar"), kSmfOk);
  EXPECT_EQ(song.MyTextList.Encoding, TextCodec::ShiftJIS);
  EXPECT_EQ(SongText(song, song.Tracks[2].TrackName), "メロディ");
  std::string joined;
  for (R_TEXT_NODE* node = song.MyTextList.LyricChain; node != nullptr; node = node->Next) {
    if (node->Text != "\r") joined += node->Text;
  }
  EXPECT_EQ(SongText(song, joined), text);

  const LyricSample& german = test::LyricSampleOf(TextCodec::Windows1252);
  test::TrackBuilder western;
  western.Lyric(0, german.bytes).Lyric(10, "\xC3\xA9").EndOfTrack();  // "Ã©", valid UTF-8 by chance
  const test::Bytes image2 = test::SmfBuilder(1, 96).AddTrack(western).Build();
  song.Clear();
  ASSERT_EQ(song.ReadImage(image2.data(), static_cast<uint32_t>(image2.size()), "entchen.mid"), kSmfOk);
  EXPECT_EQ(song.MyTextList.Encoding, TextCodec::Windows1252);
  EXPECT_EQ(SongText(song, "\xC3\xA9"), "\xC3\x83\xC2\xA9");
}

}  // namespace
}  // namespace zelbrin
