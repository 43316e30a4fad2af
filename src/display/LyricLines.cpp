#include "display/LyricLines.h"

#include <QWidget>

#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"

namespace zelbrin {

namespace {

bool EndsWithReturn(const std::string& text) {
  return !text.empty() && text.back() == '\r';
}

// Node not yet due: its time lies after elapsed. A negative elapsed is before every time.
bool NotYetDue(const R_TEXT_NODE& node, int64_t elapsed) {
  return elapsed < 0 || static_cast<uint64_t>(node.AbsTime) > static_cast<uint64_t>(elapsed);
}

// Appends text to a line; blanks at the start of a line are left out (a "/" line mark turned
// into a blank would indent it).
void Append(std::string& line, const std::string& text) {
  if (!line.empty()) {
    line += text;
    return;
  }
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) line.append(text, first, std::string::npos);
}

// Appends the syllables from walker on into target until the next line break or the chain's
// end; texts that start with a control byte are left out. walker ends on the node that stopped
// the collection, where the next line starts.
void CollectLine(const R_TEXT_NODE*& walker, std::string& target) {
  while (true) {
    const std::string* text = &walker->Text;
    if (!text->empty() && static_cast<unsigned char>((*text)[0]) > 31) Append(target, *text);
    if (walker->Next != nullptr) {
      walker = walker->Next;
      text = &walker->Text;
    }
    if (walker->Next == nullptr || text->empty() || EndsWithReturn(*text)) return;
  }
}

}  // namespace

void TLyricLines::Convert(size_t line, const TSMF& song) {
  Lines[line] = SongText(song, raw_[line]);
}

bool TLyricLines::StepLyrics(TSMF& song, int64_t elapsed, QWidget* repaintTarget) {
  R_TEXT_NODE*& cursor = song.MyTextList.LyricChain;
  while (true) {
    if (cursor == nullptr) return true;
    const R_TEXT_NODE& node = *cursor;
    // The first node of a chain is taken at once, whatever its time.
    if (node.Prev != nullptr && NotYetDue(node, elapsed)) return false;
    if (node.Next == nullptr) return true;
    if (EndsWithReturn(node.Text)) {
      raw_[0] = std::move(raw_[1]);
      raw_[1] = std::move(raw_[2]);
      raw_[2].clear();
      raw_[3].clear();
      raw_[4].clear();
      const R_TEXT_NODE* walker = &node;
      CollectLine(walker, raw_[3]);
      CollectLine(walker, raw_[4]);
      for (size_t i = 0; i < raw_.size(); ++i) Convert(i, song);
    } else {
      Append(raw_[2], node.Text);
      Convert(2, song);
    }
    if (repaintTarget != nullptr) repaintTarget->update();
    cursor = node.Next;
  }
}

void TLyricLines::SeekLyrics(TSMF& song, int64_t ms, QWidget* repaintTarget) {
  EmptyAllLines();
  R_TEXT_NODE*& cursor = song.MyTextList.LyricChain;
  if (!TTextList::FindFirst(cursor)) return;
  // The breaks that opened the current line and the two lines before it: stepping from the
  // earliest of them fills all five lines as they would stand had the song played to ms (what
  // came before it has left the lines by then).
  R_TEXT_NODE* breaks[3] = {nullptr, nullptr, nullptr};
  for (R_TEXT_NODE* node = cursor; node != nullptr && !NotYetDue(*node, ms); node = node->Next) {
    // The last node is never stepped, so a break there opens no line.
    if (!EndsWithReturn(node->Text) || node->Next == nullptr) continue;
    breaks[0] = breaks[1];
    breaks[1] = breaks[2];
    breaks[2] = node;
  }
  // With fewer breaks before ms, the text in front of the first one still shows: step it all.
  if (breaks[0] != nullptr) cursor = breaks[0];
  StepLyrics(song, ms, repaintTarget);
  if (repaintTarget != nullptr) repaintTarget->update();
}

void TLyricLines::ClearLyricLines() {
  for (size_t i = 0; i < 4; ++i) {
    Lines[i].clear();
    raw_[i].clear();
  }
}

void TLyricLines::EmptyAllLines() {
  for (std::string& line : Lines) line.clear();
  for (std::string& line : raw_) line.clear();
}

}  // namespace zelbrin
