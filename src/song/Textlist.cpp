#include "song/Textlist.h"

#include <ctime>
#include <fstream>
#include <new>

#include "song/FileNames.h"
#include "song/LoadLog.h"
#include "song/Messages.h"

namespace zelbrin {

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

std::string SaveChain(R_TEXT_NODE* chain, const std::string& baseName, const std::string& kind) {
  const std::string fileName = ChangeExtension(baseName + "_" + kind + ".", "txt");
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    ShowMessage("Error while FileCreate !");
    return "";
  }
  out << StripFolder(fileName) << "   " << DateTimeText() << kLineBreak << kLineBreak;
  R_TEXT_NODE* node = chain;
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) {
    if (RightPart(node->Text, 1) == ".") {
      out << node->Text << kLineBreak;
    } else if (node->Text == "\r") {
      out << kLineBreak;
    } else {
      out << node->Text;
    }
  }
  return baseName;
}

}  // namespace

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
}

/// Turns slash and backslash line starts, LF and DC1 lines into line-break nodes, and ends every
/// @-line with one.
void TTextList::RepairLyricChain(R_TEXT_NODE*& chain) {
  R_TEXT_NODE* node = chain;
  FindFirst(node);
  while (node != nullptr) {
    std::string& text = node->Text;
    if (BeginsWith(text, '/') || BeginsWith(text, '\\')) {
      text.front() = ' ';
      // The break belongs before the word, so it takes the previous word's tick.
      if (node->Prev != nullptr) node = InsertReturn(node, node->Prev->AbsTicks);
    } else if (BeginsWith(text, '@')) {
      node = InsertReturn(node, node->AbsTicks);
    } else if (text == "\n" || text == "\x11") {
      text = "\r";
    }
    node = node->Next;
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

void TTextList::ReadKaraokeTags() {
  TKaraokeFileTags& tags = KaraokeTags;
  R_TEXT_NODE*& chain = LyricChain;
  if (FindFirst(chain)) {
    // The first node is the head of the tag block whatever it holds (the mark may follow another
    // line); behind it, the block runs on while tag and line-break nodes follow.
    do {
      const std::string& text = chain->Text;
      if (BeginsWith(text, '@')) {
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
      }
      if (chain->Next == nullptr) break;
      R_TEXT_NODE* handled = chain;
      chain = chain->Next;
      DeleteNode(handled);
    } while (BeginsWith(chain->Text, '@') || BeginsWith(chain->Text, '\r'));
  }
  // An empty chain would otherwise take an empty title node.
  if (!tags.TTag.empty()) AddLyric(tags.TTag, 0);
  AddLyric("\r", 0);
  AddLyric("\r", 0);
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
  return SaveChain(LyricChain, baseName, "Lyrik");
}

std::string TTextList::SaveTextList(const std::string& baseName) const {
  return SaveChain(TextChain, baseName, "Text");
}

}  // namespace zelbrin
