#include "windows/GridSetup.h"

#include <QHeaderView>
#include <QTableView>

namespace zelbrin {

QTableView* MakeGrid(QAbstractItemModel* model, int rowHeight, std::initializer_list<int> widths,
                     QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setShowGrid(true);
  grid->setWordWrap(false);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Fixed row heights let the view place a million rows without measuring any of them.
  QHeaderView* rows = grid->verticalHeader();
  rows->setVisible(false);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(rowHeight);
  QHeaderView* columns = grid->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setHighlightSections(false);
  int column = 0;
  for (int width : widths) grid->setColumnWidth(column++, width);
  return grid;
}

}  // namespace zelbrin
