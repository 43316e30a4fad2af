#pragma once
// The playlist: file names as bytes in playing order, one grid row each. The main window owns it
// and plays from it; the playlist window shows and edits it.
#include <string>
#include <vector>

#include "windows/ListModel.h"

namespace zelbrin {

class PlaylistModel : public ListModel {
  Q_OBJECT
 public:
  explicit PlaylistModel(QObject* parent = nullptr);

  const std::vector<std::string>& Entries() const { return entries_; }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  /// Entry i (from 0); i < Size().
  const std::string& Entry(size_t i) const { return entries_[i]; }

  /// Replaces the whole list.
  void SetEntries(std::vector<std::string> entries);
  /// Appends paths at the end, in their order.
  void Append(const std::vector<std::string>& paths);
  /// Exchanges entries a and b (both < Size()).
  void Swap(size_t a, size_t b);
  /// Takes entry i (< Size()) out of the list.
  void Remove(size_t i);
  /// Shows the list afresh, as a newly made grid does: an empty list as one empty row.
  void Refill();

  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  QString Cell(int row, int column) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> entries_;
  // A new grid shows an empty list as one empty row; deleting the last entry leaves none.
  bool emptyRow_ = true;
};

}  // namespace zelbrin
