#include "app/PlaylistModel.h"

#include <utility>

#include "app/FileNameBytes.h"

namespace zelbrin {

PlaylistModel::PlaylistModel(QObject* parent) : ListModel({tr("Dateipfad")}, parent) {}

void PlaylistModel::SetEntries(std::vector<std::string> entries) {
  BeginFill();
  entries_ = std::move(entries);
  emptyRow_ = true;
  EndFill();
}

void PlaylistModel::Refill() {
  BeginFill();
  emptyRow_ = true;
  EndFill();
}

void PlaylistModel::Append(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const int first = static_cast<int>(entries_.size());
  // The empty row, when shown, becomes the first entry's row.
  const bool fillsEmptyRow = entries_.empty() && emptyRow_;
  const int firstNew = fillsEmptyRow ? first + 1 : first;
  const int last = first + static_cast<int>(paths.size()) - 1;
  if (firstNew <= last) beginInsertRows({}, firstNew, last);
  entries_.insert(entries_.end(), paths.begin(), paths.end());
  if (firstNew <= last) endInsertRows();
  if (fillsEmptyRow) emit dataChanged(index(0, 0), index(0, 0));
}

void PlaylistModel::Swap(size_t a, size_t b) {
  std::swap(entries_[a], entries_[b]);
  const int ra = static_cast<int>(a), rb = static_cast<int>(b);
  emit dataChanged(index(ra, 0), index(ra, 0));
  emit dataChanged(index(rb, 0), index(rb, 0));
}

void PlaylistModel::Remove(size_t i) {
  const int row = static_cast<int>(i);
  beginRemoveRows({}, row, row);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  emptyRow_ = false;
  endRemoveRows();
}

QString PlaylistModel::Cell(int row, int) const {
  return ShownFileName(entries_[static_cast<size_t>(row)]);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid() && entries_.empty() && !emptyRow_) return 0;
  return ListModel::rowCount(parent);
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  // The whole path as a hint: the cell shortens a long one in the middle.
  if (role == Qt::ToolTipRole) return Text(index.row(), index.column());
  return ListModel::data(index, role);
}

}  // namespace zelbrin
