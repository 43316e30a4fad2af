// PLACEHOLDER: replaced by the text-list implementation.
#include "song/Textlist.h"
namespace zelbrin {
int TTextList::InsertNode(R_TEXT_NODE*&, const std::string&, uint32_t) { return -1; }
void TTextList::DeleteNode(R_TEXT_NODE*&) {}
bool TTextList::FindFirst(R_TEXT_NODE*&) { return false; }
bool TTextList::FindLast(R_TEXT_NODE*&) { return false; }
int TTextList::CountNodes(R_TEXT_NODE*) { return 0; }
int TTextList::CountReturns(R_TEXT_NODE*) { return 0; }
void TTextList::DestroyChain(R_TEXT_NODE*&) {}
void TTextList::DestroyAllChains() {}
void TTextList::RepairLyricChain(R_TEXT_NODE*&) {}
void TTextList::AddLineBreaks(R_TEXT_NODE*&) {}
void TTextList::ReadKaraokeTags() {}
void TTextList::ClearKaraokeTags() {}
std::string TTextList::SaveLyricList(const std::string&) const { return {}; }
std::string TTextList::SaveTextList(const std::string&) const { return {}; }
}  // namespace zelbrin
