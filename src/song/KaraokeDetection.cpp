// Decides where the song's lyrics are: karaoke texts, repaired lyric events, or plain texts.
#include <string>
#include <utility>

#include "song/LoadLog.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// Songs with fewer lyric events are taken as they are; more text events make texts the lyrics.
constexpr int kLyricsWorthRepair = 50;
constexpr int kTextsAsLyrics = 40;

bool IsKaraokeMark(const std::string& text) {
  return text == "@KMIDI KARAOKE FILE" || text == "@KMIDI KARAOKE FILE tm" || text == "@K MIDI KARAOKE FILE";
}

bool IsTagOrBreak(const std::string& text) {
  return !text.empty() && (text[0] == '@' || text[0] == '\r');
}

}  // namespace

void TSMF::iFindLyrics(int L, int R, int T) {
  TTextList& texts = MyTextList;

  bool karaoke = false;
  if (MIDIfileFormat == 1) {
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

  if (karaoke) {
    std::swap(texts.TextChain, texts.LyricChain);
    TTextList::RepairLyricChain(texts.LyricChain);
    TTextList::FindFirst(texts.LyricChain);
    texts.ReadKaraokeTags();
    return;
  }

  if (L > kLyricsWorthRepair && L > T && R == 0) {
    TTextList::RepairLyricChain(texts.LyricChain);
    if (TTextList::CountReturns(texts.LyricChain) == 0) {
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
}

}  // namespace zelbrin
