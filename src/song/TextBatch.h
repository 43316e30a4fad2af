#pragma once
// Texts of one chain gathered while a file is read and linked into the chain in one go.
#include <cstdint>
#include <string>
#include <vector>

#include "song/Textlist.h"

namespace zelbrin {

/// The chain it builds is the one TTextList::InsertNode builds when called for each text in the
/// same order, the reference ending on the text added last. Reading inserts the texts of track
/// after track into one chain, and each insert walks over the other tracks' nodes at the ticks
/// around it; by then those nodes have long left the cache. Here the walks run over a compact
/// table, and the nodes are made afterwards in chain order. The table and the list keep their
/// memory for the next file.
class TTextBatch {
 public:
  /// Keeps the text for LinkInto; false (the text is lost) when no memory can be had.
  bool Add(uint32_t ticks, std::string&& text) noexcept;
  bool Empty() const { return texts_.empty(); }
  /// Inserts every text kept into chain, in the order they were added, and empties the batch.
  /// Returns the number of texts that were refused or found no memory, as InsertNode would.
  int LinkInto(R_TEXT_NODE*& chain) noexcept;
  /// Gives the memory back.
  void Release() noexcept;

 private:
  struct Link {
    uint32_t ticks;
    uint32_t prev;
    uint32_t next;
  };
  struct Pending {
    uint32_t ticks;
    std::string text;
  };
  int InsertEach(R_TEXT_NODE*& chain) noexcept;
  void Clear() noexcept;

  std::vector<Pending> texts_;
  std::vector<Link> links_;
};

}  // namespace zelbrin
