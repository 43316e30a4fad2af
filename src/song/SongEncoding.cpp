#include "song/SongEncoding.h"

#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

void AppendChain(std::string& sample, R_TEXT_NODE* node, const char* separator) {
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) sample.append(node->Text).append(separator);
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
  AppendChain(sample, texts.MarkerChain, "\n");
  AppendChain(sample, texts.CueChain, "\n");
  const TKaraokeFileTags& tags = texts.KaraokeTags;
  for (const std::string* tag : {&tags.KTag, &tags.VTag, &tags.LTag, &tags.TTag})
    sample.append(*tag).append("\n");
  for (const std::string& tag : tags.ITags) sample.append(tag).append("\n");
  for (const std::string& tag : tags.WTags) sample.append(tag).append("\n");
  for (int i = 1; i <= song.NumTracks && i <= kMaxTracks; ++i)
    sample.append(song.Tracks[i].TrackName).append("\n").append(song.Tracks[i].InstrName).append("\n");
  sample.append(song.Copyright);
  return sample;
}

void DetectSongEncoding(TSMF& song) {
  song.MyTextList.Encoding = DetectTextCodec(SongTextSample(song), song.MyTextList.KaraokeTags.LTag);
}

std::string SongText(const TSMF& song, const std::string& text) {
  return ToUTF8(text, song.MyTextList.Encoding);
}

}  // namespace zelbrin
