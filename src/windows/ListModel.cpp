/*
 * Turns a list of entries into a Qt table. The view asks rowCount, columnCount and data, and each
 * text passes through Text, which checks the ranges before Cell of the derived class runs.
 */
#include "windows/ListModel.h"

#include <utility>

namespace zelbrin {

ListModel::ListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

QString ListModel::Text(int row, int column) const {
  // An empty list reports one row, so the view asks for row 0 with no entry behind it.
  if (row < 0 || row >= EntryCount() || column < 0 || column >= headers_.size()) return {};
  return Cell(row, column);
}

int ListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return EntryCount() > 0 ? EntryCount() : 1;
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return Text(index.row(), index.column());
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row titles count from 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= headers_.size()) return {};
  return headers_[section];
}

}  // namespace zelbrin
