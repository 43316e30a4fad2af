#pragma once
// Base of the read-only grids: a fixed header row and rows whose texts are made only when the
// view asks for them, so a list of a million entries opens at once.
#include <QAbstractTableModel>
#include <QStringList>

namespace zelbrin {

class ListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListModel(QStringList headers, QObject* parent = nullptr);

  /// Number of entries listed; an empty list still shows one empty row.
  virtual int EntryCount() const = 0;
  /// Text of a cell of entry row (0-based); only called for row < EntryCount().
  virtual QString Cell(int row, int column) const = 0;

  /// Text of any cell, empty outside the entries.
  QString Text(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  /// Brackets a change of the whole content, so that the view repaints once.
  void BeginFill() { beginResetModel(); }
  void EndFill() { endResetModel(); }

 private:
  QStringList headers_;
};

}  // namespace zelbrin
