// Decides where the song's lyrics are: karaoke texts, repaired lyric events, or plain texts.
#include <string>
#include <utility>

#include "song/FileNames.h"
#include "song/LoadLog.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"

namespace zelbrin {

namespace {

// Songs with fewer lyric events are taken as they are; more text events make texts the lyrics.
constexpr int kLyricsWorthRepair = 50;
constexpr int kTextsAsLyrics = 40;
// Wider lines are broken: the karaoke panel shows about 40 columns at full size, and a line of
// more than 60 would have to be drawn at two thirds of it.
constexpr int kLyricLineColumns = 60;

bool IsKaraokeMark(const std::string& text) {
  return text == "@KMIDI KARAOKE FILE" || text == "@KMIDI KARAOKE FILE tm" || text == "@K MIDI KARAOKE FILE";
}

bool IsTagOrBreak(const std::string& text) {
  return !text.empty() && (text[0] == '@' || text[0] == '\r');
}

bool IsKaraokeTag(const std::string& text) {
  return text.size() > 1 && text[0] == '@' && std::string("KVLTIW").find(text[1]) != std::string::npos;
}

// Karaoke syllables without the mark line: a tag line (a title, say) somewhere among the texts,
// and lines started by the karaoke marks '/' (new line) or '\' (new verse).
bool HasKaraokeSyntax(R_TEXT_NODE* node) {
  TTextList::FindFirst(node);
  bool tag = false;
  bool lineMark = false;
  for (; node != nullptr && !(tag && lineMark); node = node->Next) {
    tag = tag || IsKaraokeTag(node->Text);
    lineMark = lineMark || (!node->Text.empty() && (node->Text[0] == '/' || node->Text[0] == '\\'));
  }
  return tag && lineMark;
}

// Moves the lyrics into LyricChain and gives them their line breaks.
void FindLyricChain(TSMF& song, int L, int R, int T) {
  TTextList& texts = song.MyTextList;

  bool karaoke = false;
  {
    R_TEXT_NODE* node = texts.TextChain;
    TTextList::FindFirst(node);
    // The mark may follow other tag lines, never a line of song text.
    for (; node != nullptr; node = node->Next) {
      if (IsKaraokeMark(node->Text)) {
        karaoke = true;
        break;
      }
      if (!IsTagOrBreak(node->Text)) break;
    }
  }
  // Files without the mark: syllables in text events while no lyric event exists, either in
  // karaoke syntax or in a file that calls itself a karaoke file by its name.
  if (!karaoke && texts.LyricChain == nullptr && texts.TextChain != nullptr)
    karaoke = HasKaraokeSyntax(texts.TextChain) || IsKarFileName(song.FileName);

  if (karaoke) {
    std::swap(texts.TextChain, texts.LyricChain);
    TTextList::RepairLyricChain(texts.LyricChain);
    TTextList::FindFirst(texts.LyricChain);
    texts.ReadKaraokeTags();
    TTextList::SplitLineBreaks(texts.LyricChain);
    return;
  }

  // R counts the lines that begin or end with a break: the punctuation rule is for lyrics that
  // carry no line breaks at all.
  if (L > kLyricsWorthRepair && L > T && R == 0) {
    TTextList::RepairLyricChain(texts.LyricChain);
    if (TTextList::CountLineBreaks(texts.LyricChain) == 0) {
      try {
        TTextList::AddLineBreaks(texts.LyricChain);
      } catch (...) {
        if (StressTestRunning) LoadLog.push_back("EXCEPTION in ReadWriteSMF line 1463");
      }
    }
  }
  if (texts.LyricChain == nullptr && T > kTextsAsLyrics) {
    texts.LyricChain = texts.TextChain;
    texts.TextChain = nullptr;
    TTextList::RepairLyricChain(texts.LyricChain);
  }
  TTextList::SplitLineBreaks(texts.LyricChain);
}

}  // namespace

void TSMF::iFindLyrics(int L, int R, int T) {
  FindLyricChain(*this, L, R, T);
  DetectSongEncoding(*this);
  // Lyrics without breaks would run as one endless line; lines a little too wide are drawn
  // smaller by the karaoke panel instead.
  TTextList::BreakLongLines(MyTextList.LyricChain, MyTextList.Encoding, kLyricLineColumns);
  TTextList::EndWithLineBreak(MyTextList.LyricChain);
  TTextList::FindFirst(MyTextList.LyricChain);
}

}  // namespace zelbrin
