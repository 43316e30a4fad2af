#include "display/LyricLines.h"

#include <QWidget>

#include "song/ReadWriteSMF.h"
#include "song/TextEncoding.h"

namespace zelbrin {

namespace {

bool EndsWithReturn(const std::string& text) {
  return !text.empty() && text.back() == '\r';
}

// Node not yet due: its time lies after elapsed. A negative elapsed is before every time.
bool NotYetDue(const R_TEXT_NODE& node, int64_t elapsed) {
  return elapsed < 0 || static_cast<uint64_t>(node.AbsTime) > static_cast<uint64_t>(elapsed);
}

// Appends the syllables from walker on into target until the next line break or the chain's
// end; texts that start with a control byte are left out. walker ends on the node that stopped
// the collection, where the next line starts.
void CollectLine(const R_TEXT_NODE*& walker, std::string& target) {
  while (true) {
    const std::string* text = &walker->Text;
    if (!text->empty() && static_cast<unsigned char>((*text)[0]) > 31) target += ConvertToUTF8(*text);
    if (walker->Next != nullptr) {
      walker = walker->Next;
      text = &walker->Text;
    }
    if (walker->Next == nullptr || text->empty() || EndsWithReturn(*text)) return;
  }
}

}  // namespace

bool TLyricLines::StepLyrics(TSMF& song, int64_t elapsed, QWidget* repaintTarget) {
  R_TEXT_NODE*& cursor = song.MyTextList.LyricChain;
  while (true) {
    if (cursor == nullptr) return true;
    const R_TEXT_NODE& node = *cursor;
    // The first node of a chain is taken at once, whatever its time.
    if (node.Prev != nullptr && NotYetDue(node, elapsed)) return false;
    if (node.Next == nullptr) return true;
    if (EndsWithReturn(node.Text)) {
      Lines[0] = std::move(Lines[1]);
      Lines[1] = std::move(Lines[2]);
      Lines[2].clear();
      Lines[3].clear();
      Lines[4].clear();
      const R_TEXT_NODE* walker = &node;
      CollectLine(walker, Lines[3]);
      CollectLine(walker, Lines[4]);
    } else {
      Lines[2] += ConvertToUTF8(node.Text);
    }
    if (repaintTarget != nullptr) repaintTarget->update();
    cursor = node.Next;
  }
}

void TLyricLines::ClearLyricLines() {
  for (size_t i = 0; i < 4; ++i) Lines[i].clear();
}

void TLyricLines::EmptyAllLines() {
  for (std::string& line : Lines) line.clear();
}

}  // namespace zelbrin
