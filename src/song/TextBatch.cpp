#include "song/TextBatch.h"

#include <new>
#include <utility>

namespace zelbrin {

namespace {

constexpr uint32_t kNone = UINT32_MAX;
// Kept memory goes back once it holds more than this many times the texts of the last file,
// plus a slack below which keeping it costs less than fetching it again.
constexpr size_t kKeepFactor = 4;
constexpr size_t kKeepSlack = 4096;

}  // namespace

bool TTextBatch::Add(uint32_t ticks, std::string&& text) noexcept {
  try {
    texts_.push_back(Pending{ticks, std::move(text)});
    return true;
  } catch (...) {
    return false;
  }
}

int TTextBatch::InsertEach(R_TEXT_NODE*& chain) noexcept {
  int lost = 0;
  for (Pending& pending : texts_) {
    try {
      if (TTextList::InsertNode(chain, pending.text, pending.ticks) != 0) ++lost;
    } catch (...) {
      ++lost;
    }
  }
  return lost;
}

int TTextBatch::LinkInto(R_TEXT_NODE*& chain) noexcept {
  if (texts_.empty()) return 0;
  const size_t count = texts_.size();
  bool compact = chain == nullptr && count < kNone;
  if (compact) {
    try {
      links_.resize(count);
    } catch (...) {
      compact = false;
    }
  }
  if (!compact) {
    const int lost = InsertEach(chain);
    Clear();
    return lost;
  }

  // InsertNode's walk, on indices: back while the node lies behind the new ticks, then forward
  // while the next one lies before them; in front of the first node only when it lies behind.
  int lost = 0;
  uint32_t head = 0;
  uint32_t reference = 0;
  links_[0] = Link{texts_[0].ticks, kNone, kNone};
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t ticks = texts_[i].ticks;
    if (texts_[i].text.empty()) {
      ++lost;
      continue;
    }
    uint32_t at = reference;
    while (links_[at].ticks > ticks && links_[at].prev != kNone) at = links_[at].prev;
    while (links_[at].next != kNone && links_[links_[at].next].ticks < ticks) at = links_[at].next;
    Link& link = links_[i];
    link.ticks = ticks;
    if (links_[at].prev == kNone && links_[at].ticks > ticks) {
      link.prev = kNone;
      link.next = at;
      links_[at].prev = i;
      head = i;
    } else {
      link.prev = at;
      link.next = links_[at].next;
      if (link.next != kNone) links_[link.next].prev = i;
      links_[at].next = i;
    }
    reference = i;
  }

  // The nodes in chain order, one after the other; a text without memory is lost.
  R_TEXT_NODE* last = nullptr;
  R_TEXT_NODE* referenceNode = nullptr;
  for (uint32_t i = head; i != kNone; i = links_[i].next) {
    auto* node = new (std::nothrow) R_TEXT_NODE{links_[i].ticks, 0, std::move(texts_[i].text), last, nullptr};
    if (node == nullptr) {
      ++lost;
      continue;
    }
    if (last != nullptr) last->Next = node;
    last = node;
    if (i == reference) referenceNode = node;
  }
  chain = referenceNode != nullptr ? referenceNode : last;
  Clear();
  if (texts_.capacity() > kKeepFactor * count + kKeepSlack) Release();
  return lost;
}

void TTextBatch::Clear() noexcept {
  texts_.clear();
  links_.clear();
}

void TTextBatch::Release() noexcept {
  std::vector<Pending>().swap(texts_);
  std::vector<Link>().swap(links_);
}

}  // namespace zelbrin
