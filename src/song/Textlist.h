#pragma once
// Timed texts of a song: text, lyric, marker and cue-point chains and the karaoke tags.
#include <cstdint>
#include <string>
#include <vector>

#include "song/TextEncoding.h"
#include "song/TickTime.h"

namespace zelbrin {

struct R_TEMPO;

/// One node of a doubly linked text chain, kept in AbsTicks order.
struct R_TEXT_NODE {
  uint32_t AbsTicks = 0;
  uint32_t AbsTime = 0;
  std::string Text;
  R_TEXT_NODE* Prev = nullptr;
  R_TEXT_NODE* Next = nullptr;
};

/// Header information of a karaoke file, whole @-lines with their prefixes.
class TKaraokeFileTags {
 public:
  std::string KTag;
  std::string VTag;
  std::string LTag;
  std::string TTag;
  std::vector<std::string> ITags;
  std::vector<std::string> WTags;

  /// The @T lines, with their prefixes, that TTag holds joined with " - ".
  std::vector<std::string> TitleLines() const;
};

class TTextList {
 public:
  TTextList() = default;
  // The song's Clear normally destroys the chains first; whatever is left is freed here.
  ~TTextList() { DestroyAllChains(); }
  TTextList(const TTextList&) = delete;
  TTextList& operator=(const TTextList&) = delete;

  R_TEXT_NODE* TextChain = nullptr;
  R_TEXT_NODE* LyricChain = nullptr;
  R_TEXT_NODE* MarkerChain = nullptr;
  R_TEXT_NODE* CueChain = nullptr;
  TKaraokeFileTags KaraokeTags;
  /// The code page of every text of the song (chains, names, copyright), decided once when the
  /// file is read or chosen by the user; the texts themselves keep the file's bytes.
  TextCodec Encoding = TextCodec::UTF8;

  int AddText(const std::string& text, uint32_t ticks) { return InsertNode(TextChain, text, ticks); }
  int AddLyric(const std::string& text, uint32_t ticks) { return InsertNode(LyricChain, text, ticks); }
  int AddMarker(const std::string& text, uint32_t ticks) { return InsertNode(MarkerChain, text, ticks); }
  int AddCuePoint(const std::string& text, uint32_t ticks) { return InsertNode(CueChain, text, ticks); }

  /// Inserts by ticks starting from where the reference stands; the reference then points at the new node.
  static int InsertNode(R_TEXT_NODE*& chain, const std::string& text, uint32_t ticks);
  static void DeleteNode(R_TEXT_NODE*& reference);
  static bool FindFirst(R_TEXT_NODE*& reference);
  static bool FindLast(R_TEXT_NODE*& reference);
  static int CountNodes(R_TEXT_NODE* chain);
  static int CountReturns(R_TEXT_NODE* chain);
  /// Number of nodes whose text begins or ends with CR or LF: the lyrics' own line breaks.
  static int CountLineBreaks(R_TEXT_NODE* chain);
  static void DestroyChain(R_TEXT_NODE*& reference);
  void DestroyAllChains();

  static void RepairLyricChain(R_TEXT_NODE*& chain);
  static void AddLineBreaks(R_TEXT_NODE*& chain);
  /// Turns CR and LF at the start or end of a text into "\r" nodes of their own at its tick, so
  /// that a line break is always a node that ends in CR and carries no word.
  static void SplitLineBreaks(R_TEXT_NODE*& chain);
  /// Breaks every line (the syllables between two breaks) wider than maxColumns into lines of
  /// at most that width, at word ends where it can and between syllables where it must. Texts
  /// are read in codec; an East Asian letter takes two columns.
  static void BreakLongLines(R_TEXT_NODE*& chain, TextCodec codec, int maxColumns);
  /// Closes the last line with a "\r" node at the last node's tick, so that the last syllable is
  /// shown in its line and sung like the others (the karaoke step never takes the last node).
  static void EndWithLineBreak(R_TEXT_NODE*& chain);
  /// Moves the leading tag block (@-lines and line breaks) and known tag lines further on, each
  /// with the break behind it, into KaraokeTags; opens the lyrics with the title (the @T lines
  /// without their prefix, joined by " - ") and an empty line, in front of all.
  void ReadKaraokeTags();
  void ClearKaraokeTags();

  /// Sets AbsTime of every node from the tempo map (entries up to the first with Tempo 0).
  static void ChainSetTime(R_TEXT_NODE*& chain, const R_TEMPO* tempoMap, uint16_t division);
  static void iListSetTime(R_TEXT_NODE* node, const R_TEMPO& segment, ScaledTime start, uint16_t division);

  /// Write the chain to baseName + "_Lyrik.txt" / "_Text.txt" in the current directory;
  /// return baseName, or an empty text when the file could not be created.
  std::string SaveLyricList(const std::string& baseName) const;
  std::string SaveTextList(const std::string& baseName) const;
  /// The export's own name for a song's baseName: baseName + "_Lyrik.txt" for kind "Lyrik".
  static std::string ExportFileName(const std::string& baseName, const std::string& kind);
  /// Write the chain to path; false, after a message, when the file could not be created.
  bool SaveLyricListTo(const std::string& path) const;
  bool SaveTextListTo(const std::string& path) const;
};

}  // namespace zelbrin
