#pragma once
// A few lines of well-known songs in the code pages karaoke files come in: the bytes a file
// holds, and the text they stand for.
#include <string>
#include <vector>

#include "song/TextEncoding.h"

namespace zelbrin::test {

struct LyricSample {
  TextCodec codec;
  std::string bytes;
  std::string text;  // UTF-8
};

/// One sample per codec: German (UTF-8, Windows-1252), Japanese, Chinese (simplified and
/// traditional), Russian (two code pages), Korean.
const std::vector<LyricSample>& LyricSamples();

/// The sample of codec.
const LyricSample& LyricSampleOf(TextCodec codec);

}  // namespace zelbrin::test
