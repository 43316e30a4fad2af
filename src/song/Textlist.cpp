#include "song/Textlist.h"

#include <ctime>
#include <fstream>
#include <new>

#include "song/FileNames.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/TextEncoding.h"

namespace zelbrin {

std::vector<std::string> TKaraokeFileTags::TitleLines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (!TTag.empty()) {
    const size_t next = TTag.find(" - @T", start);
    lines.push_back(TTag.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (next == std::string::npos) break;
    start = next + 3;
  }
  return lines;
}

namespace {

bool BeginsWith(const std::string& text, char c) {
  return !text.empty() && text.front() == c;
}

// Inserts a line-break node at ticks, starting the search from `from`, and returns the new node
// (or `from` itself when no memory could be had, so a walk over the chain still advances).
R_TEXT_NODE* InsertReturn(R_TEXT_NODE* from, uint32_t ticks) {
  R_TEXT_NODE* reference = from;
  TTextList::InsertNode(reference, "\r", ticks);
  return reference;
}

bool IsBreakChar(char c) {
  return c == '\r' || c == '\n';
}

// Links a new node with text and ticks in front of or behind `at`; nullptr without memory.
R_TEXT_NODE* LinkNode(R_TEXT_NODE* at, const std::string& text, uint32_t ticks, bool before) {
  R_TEXT_NODE* node = new (std::nothrow) R_TEXT_NODE{ticks, 0, text, nullptr, nullptr};
  if (node == nullptr) return nullptr;
  if (before) {
    node->Prev = at->Prev;
    node->Next = at;
    if (at->Prev != nullptr) at->Prev->Next = node;
    at->Prev = node;
  } else {
    node->Next = at->Next;
    node->Prev = at;
    if (at->Next != nullptr) at->Next->Prev = node;
    at->Next = node;
  }
  return node;
}

std::string DateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  if (std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local) == 0) return "";
  return text;
}

// The export files use CR LF like every other file the program writes.
constexpr const char* kLineBreak = "\r\n";

bool SaveChainTo(R_TEXT_NODE* chain, TextCodec codec, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    ShowMessage("Error while FileCreate !");
    return false;
  }
  std::string body;
  R_TEXT_NODE* node = chain;
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) {
    if (RightPart(node->Text, 1) == ".") {
      body += node->Text + kLineBreak;
    } else if (node->Text == "\r") {
      body += kLineBreak;
    } else {
      body += node->Text;
    }
  }
  // The texts are the file's bytes in the song's code page; an editor here expects UTF-8. Joined
  // first, so that a character split over two syllables comes out whole.
  out << ConvertToUTF8(StripFolder(fileName)) << "   " << DateTimeText() << kLineBreak << kLineBreak
      << ToUTF8(body, codec);
  out.flush();
  if (!out) {
    ShowMessage("Error while FileCreate !");
    return false;
  }
  return true;
}

std::string SaveChain(R_TEXT_NODE* chain, TextCodec codec, const std::string& baseName,
                      const std::string& kind) {
  return SaveChainTo(chain, codec, TTextList::ExportFileName(baseName, kind)) ? baseName : "";
}

}  // namespace

std::string TTextList::ExportFileName(const std::string& baseName, const std::string& kind) {
  return ChangeExtension(baseName + "_" + kind + ".", "txt");
}

bool TTextList::SaveLyricListTo(const std::string& path) const {
  return SaveChainTo(LyricChain, Encoding, path);
}

bool TTextList::SaveTextListTo(const std::string& path) const {
  return SaveChainTo(TextChain, Encoding, path);
}

int TTextList::InsertNode(R_TEXT_NODE*& chain, const std::string& text, uint32_t ticks) {
  if (chain != nullptr && text.empty()) return -1;
  R_TEXT_NODE* node = nullptr;
  try {
    node = new R_TEXT_NODE{ticks, 0, text, nullptr, nullptr};
  } catch (...) {
    return -1;
  }
  if (chain == nullptr) {
    chain = node;
    return 0;
  }
  // Search outwards from the reference: in-order input (the reference on the node inserted last)
  // costs one step, and equal ticks keep their arrival order.
  R_TEXT_NODE* at = chain;
  while (at->AbsTicks > ticks && at->Prev != nullptr) at = at->Prev;
  while (at->Next != nullptr && at->Next->AbsTicks < ticks) at = at->Next;
  if (at->Prev == nullptr && at->AbsTicks > ticks) {
    node->Next = at;
    at->Prev = node;
  } else {
    node->Prev = at;
    node->Next = at->Next;
    if (at->Next != nullptr) at->Next->Prev = node;
    at->Next = node;
  }
  chain = node;
  return 0;
}

/// Unlinks and frees the node the reference points at; the reference moves to a neighbour.
void TTextList::DeleteNode(R_TEXT_NODE*& reference) {
  R_TEXT_NODE* node = reference;
  if (node == nullptr) return;
  if (node->Prev != nullptr) {
    node->Prev->Next = node->Next;
    if (node->Next != nullptr) node->Next->Prev = node->Prev;
    reference = node->Prev;
  } else if (node->Next != nullptr) {
    node->Next->Prev = nullptr;
    reference = node->Next;
  } else {
    reference = nullptr;
  }
  delete node;
}

/// Moves the reference to the first node; false for an empty chain.
bool TTextList::FindFirst(R_TEXT_NODE*& reference) {
  if (reference == nullptr) return false;
  while (reference->Prev != nullptr) reference = reference->Prev;
  return true;
}

/// Moves the reference to the last node; false for an empty chain.
bool TTextList::FindLast(R_TEXT_NODE*& reference) {
  if (reference == nullptr) return false;
  while (reference->Next != nullptr) reference = reference->Next;
  return true;
}

/// Number of nodes of the chain the reference lies in.
int TTextList::CountNodes(R_TEXT_NODE* chain) {
  FindFirst(chain);
  int count = 0;
  for (; chain != nullptr; chain = chain->Next) ++count;
  return count;
}

/// Number of nodes whose text begins with a carriage return.
int TTextList::CountReturns(R_TEXT_NODE* chain) {
  FindFirst(chain);
  int count = 0;
  for (; chain != nullptr; chain = chain->Next) {
    if (BeginsWith(chain->Text, '\r')) ++count;
  }
  return count;
}

/// Number of nodes whose text begins or ends with a carriage return or a line feed.
int TTextList::CountLineBreaks(R_TEXT_NODE* chain) {
  FindFirst(chain);
  int count = 0;
  for (; chain != nullptr; chain = chain->Next) {
    const std::string& text = chain->Text;
    if (!text.empty() && (IsBreakChar(text.front()) || IsBreakChar(text.back()))) ++count;
  }
  return count;
}

/// Gives every line break at the start or end of a text a "\r" node of its own.
void TTextList::SplitLineBreaks(R_TEXT_NODE*& chain) {
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  while (node != nullptr) {
    std::string& text = node->Text;
    const size_t first = text.find_first_not_of("\r\n");
    if (first == std::string::npos) {
      if (!text.empty()) text = "\r";
      node = node->Next;
      continue;
    }
    const size_t end = text.find_last_not_of("\r\n") + 1;
    const bool leading = first > 0;
    const bool trailing = end < text.size();
    text = text.substr(first, end - first);
    if (leading) LinkNode(node, "\r", node->AbsTicks, true);
    if (trailing && LinkNode(node, "\r", node->AbsTicks, false) != nullptr) node = node->Next;
    node = node->Next;
  }
}

/// Frees every node of the chain; the reference becomes nil.
void TTextList::DestroyChain(R_TEXT_NODE*& reference) {
  R_TEXT_NODE* node = reference;
  FindFirst(node);
  while (node != nullptr) {
    R_TEXT_NODE* next = node->Next;
    delete node;
    node = next;
  }
  reference = nullptr;
}

/// Destroys the text, lyric, marker and cue-point chains.
void TTextList::DestroyAllChains() {
  DestroyChain(TextChain);
  DestroyChain(LyricChain);
  DestroyChain(MarkerChain);
  DestroyChain(CueChain);
  Encoding = TextCodec::UTF8;
}

/// Turns slash and backslash line starts, LF and DC1 lines into line-break nodes, and ends every
/// @-line with one.
void TTextList::RepairLyricChain(R_TEXT_NODE*& chain) {
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  while (node != nullptr) {
    std::string& text = node->Text;
    if (BeginsWith(text, '/') || BeginsWith(text, '\\')) {
      // The mark goes; a blank in its place would indent the line.
      text.erase(0, 1);
      if (text.empty()) text = " ";
      // The break belongs right before the word, with the previous word's tick; inserted by
      // ticks it would land behind the word when both share a tick, splitting the word's line.
      if (node->Prev != nullptr) LinkNode(node, "\r", node->Prev->AbsTicks, true);
    } else if (BeginsWith(text, '@')) {
      node = InsertReturn(node, node->AbsTicks);
    } else if (text == "\n" || text == "\x11") {
      text = "\r";
    }
    node = node->Next;
  }
}

void TTextList::EndWithLineBreak(R_TEXT_NODE*& chain) {
  R_TEXT_NODE* last = chain;
  if (!FindLast(last) || (!last->Text.empty() && last->Text.back() == '\r')) return;
  LinkNode(last, "\r", last->AbsTicks, false);
}

namespace {

// Columns a text takes on screen: East Asian wide letters count two, combining marks none.
int Columns(const std::string& utf8) {
  int columns = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more > 0) cp = lead & (0x3F >> more);
    for (++i; more > 0 && i < utf8.size(); --more, ++i)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    if (cp < 0x20 || (cp >= 0x300 && cp < 0x370)) continue;
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
    columns += wide ? 2 : 1;
  }
  return columns;
}

bool EndsAWord(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  if (last == ' ' || last == ',' || last == '.' || last == '!' || last == '?' || last == ';' || last == ':')
    return true;
  // Ideographic comma, full stop and space.
  return text.size() >= 3 && static_cast<unsigned char>(text[text.size() - 3]) == 0xE3 &&
         static_cast<unsigned char>(text[text.size() - 2]) == 0x80 &&
         (static_cast<unsigned char>(text.back()) <= 0x82);
}

}  // namespace

void TTextList::BreakLongLines(R_TEXT_NODE*& chain, TextCodec codec, int maxColumns) {
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  while (node != nullptr) {
    // One line: from node up to the next break.
    R_TEXT_NODE* end = node;
    int total = 0;
    for (; end != nullptr && !(!end->Text.empty() && end->Text.back() == '\r'); end = end->Next)
      total += Columns(ToUTF8(end->Text, codec));
    if (total > maxColumns) {
      // Greedy: a word end after half the width closes the line, the full width closes it at
      // any syllable. The break takes the tick of the syllable before it, as a line mark does.
      int columns = 0;
      for (R_TEXT_NODE* at = node; at != end; at = at->Next) {
        const int width = Columns(ToUTF8(at->Text, codec));
        const bool full = columns > 0 && columns + width > maxColumns;
        const bool wordEnd = at->Prev != nullptr && EndsAWord(at->Prev->Text) && columns >= maxColumns / 2;
        if (at != node && (full || wordEnd)) {
          LinkNode(at, "\r", at->Prev->AbsTicks, true);
          columns = 0;
        }
        columns += width;
      }
    }
    node = end != nullptr ? end->Next : nullptr;
  }
}

/// Ends sentences and clauses with line breaks for lyrics that carry none, and makes sure every
/// word ends with a blank.
void TTextList::AddLineBreaks(R_TEXT_NODE*& chain) {
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  while (node != nullptr) {
    if (!node->Text.empty()) {
      std::string& text = node->Text;
      if (text.back() == '.' || text.back() == ',') {
        // "St." is an abbreviation (Saint, Street), not the end of a sentence.
        const bool abbreviation = text == "St.";
        text.back() = ' ';
        if (node->Prev != nullptr && node->Next != nullptr && !abbreviation) {
          node = InsertReturn(node->Next, node->AbsTicks);
        }
      } else if (text.back() != ' ') {
        text += ' ';
      }
      const std::string& current = node->Text;
      if (current.size() > 2 && current[current.size() - 2] == '.' && current.back() == ' ') {
        node = InsertReturn(node, node->AbsTicks);
      }
    }
    node = node->Next;
  }
}

namespace {

bool IsTagOrBreak(const std::string& text) {
  return BeginsWith(text, '@') || BeginsWith(text, '\r');
}

bool IsKnownTag(const std::string& text) {
  return text.size() > 1 && text[0] == '@' && std::string("KVLTIW").find(text[1]) != std::string::npos;
}

// Removes node from the chain that reference lies in and returns the node behind it; the
// reference moves to a neighbour when it stood on the node.
R_TEXT_NODE* Unlink(R_TEXT_NODE*& reference, R_TEXT_NODE* node) {
  R_TEXT_NODE* next = node->Next;
  R_TEXT_NODE* at = node;
  TTextList::DeleteNode(at);
  if (reference == node) reference = at;
  return next;
}

}  // namespace

void TTextList::ReadKaraokeTags() {
  TKaraokeFileTags& tags = KaraokeTags;
  R_TEXT_NODE*& chain = LyricChain;
  std::string title;  // the title lines without their "@T"
  auto take = [&](const std::string& text) {
    const char field = text.size() > 1 ? text[1] : '\0';
    switch (field) {
      case 'K':
        tags.KTag = text;
        break;
      case 'V':
        tags.VTag = text;
        break;
      case 'L':
        tags.LTag = text;
        break;
      case 'T':
        // Appended in place: a file with many title lines must not copy the title each time.
        if (!tags.TTag.empty()) tags.TTag += " - ";
        tags.TTag += text;
        if (!title.empty()) title += " - ";
        title.append(text, 2, std::string::npos);
        break;
      case 'I':
        tags.ITags.push_back(text);
        break;
      case 'W':
        tags.WTags.push_back(text);
        break;
      default:
        LoadLog.push_back("Unknown Karaoke Tag:  " + text);
        break;
    }
  };
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  // A line in front of the tag block describes the file ("Testing Karaoke in .kar format.");
  // without a tag behind it, it is the first syllable and stays.
  if (node != nullptr && !IsTagOrBreak(node->Text)) {
    const R_TEXT_NODE* behind = node->Next;
    while (behind != nullptr && BeginsWith(behind->Text, '\r')) behind = behind->Next;
    if (behind != nullptr && BeginsWith(behind->Text, '@')) node = Unlink(chain, node);
  }
  // The tag block at the head: tag lines and line breaks only.
  while (node != nullptr && IsTagOrBreak(node->Text)) {
    if (BeginsWith(node->Text, '@')) take(node->Text);
    node = Unlink(chain, node);
  }
  // Tag lines further on (files without the block put a title among the syllables) leave with the
  // break that the repair put behind them.
  while (node != nullptr) {
    if (!IsKnownTag(node->Text)) {
      node = node->Next;
      continue;
    }
    take(node->Text);
    const uint32_t ticks = node->AbsTicks;
    node = Unlink(chain, node);
    if (node != nullptr && node->Text == "\r" && node->AbsTicks == ticks) node = Unlink(chain, node);
  }
  // The title and an empty line open the lyrics, in front of a first syllable at tick 0 as well.
  R_TEXT_NODE* first = chain;
  if (!FindFirst(first)) {
    if (!title.empty()) AddLyric(title, 0);
    AddLyric("\r", 0);
    AddLyric("\r", 0);
    return;
  }
  if (!title.empty()) LinkNode(first, title, 0, true);
  LinkNode(first, "\r", 0, true);
  LinkNode(first, "\r", 0, true);
  FindFirst(chain);
}

/// Empties the four tag texts and both tag lists.
void TTextList::ClearKaraokeTags() {
  KaraokeTags.KTag.clear();
  KaraokeTags.VTag.clear();
  KaraokeTags.LTag.clear();
  KaraokeTags.TTag.clear();
  KaraokeTags.ITags.clear();
  KaraokeTags.WTags.clear();
}

std::string TTextList::SaveLyricList(const std::string& baseName) const {
  return SaveChain(LyricChain, Encoding, baseName, "Lyrik");
}

std::string TTextList::SaveTextList(const std::string& baseName) const {
  return SaveChain(TextChain, Encoding, baseName, "Text");
}

}  // namespace zelbrin
