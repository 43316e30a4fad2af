#include "song/SongEncoding.h"

#include <algorithm>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

bool HasHighBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

void AppendChain(std::string& sample, R_TEXT_NODE* node, const char* separator) {
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) sample.append(node->Text).append(separator);
}

// Texts of plain ASCII read alike in every code page: they only dilute the detector's evidence
// (a General MIDI instrument name says nothing about the lyrics' language).
void AppendLine(std::string& sample, const std::string& text) {
  if (HasHighBytes(text)) sample.append(text).append("\n");
}

}  // namespace

std::string SongTextSample(const TSMF& song) {
  const TTextList& texts = song.MyTextList;
  std::string sample;
  // Syllables joined without a gap give the detector whole words, and whole characters when a
  // multi-byte character is split over two events.
  AppendChain(sample, texts.LyricChain, "");
  sample += '\n';
  AppendChain(sample, texts.TextChain, "");
  sample += '\n';
  for (R_TEXT_NODE* chain : {texts.MarkerChain, texts.CueChain}) {
    TTextList::FindFirst(chain);
    for (; chain != nullptr; chain = chain->Next) AppendLine(sample, chain->Text);
  }
  const TKaraokeFileTags& tags = texts.KaraokeTags;
  for (const std::string* tag : {&tags.KTag, &tags.VTag, &tags.LTag, &tags.TTag}) AppendLine(sample, *tag);
  for (const std::string& tag : tags.ITags) AppendLine(sample, tag);
  for (const std::string& tag : tags.WTags) AppendLine(sample, tag);
  for (int i = 1; i <= song.NumTracks && i <= kMaxTracks; ++i) {
    AppendLine(sample, song.Tracks[i].TrackName);
    AppendLine(sample, song.Tracks[i].InstrName);
  }
  AppendLine(sample, song.Copyright);
  return sample;
}

void DetectSongEncoding(TSMF& song) {
  song.MyTextList.Encoding = DetectTextCodec(SongTextSample(song), song.MyTextList.KaraokeTags.LTag);
}

std::string SongText(const TSMF& song, const std::string& text) {
  return ToUTF8(text, song.MyTextList.Encoding);
}

}  // namespace zelbrin
