#include "windows/GridSetup.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace zelbrin {

QTableView* MakeGrid(QAbstractItemModel* model, int rowHeight, std::initializer_list<int> widths,
                     QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setShowGrid(true);
  grid->setWordWrap(false);
  // Tab leaves the grid for the window's next control; the arrow keys move between cells.
  grid->setTabKeyNavigation(false);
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
  for (int width : widths) {
    // The designed widths were drawn for a narrower face than the desktop's: a column is made
    // as wide as its title needs, so that no title is cut ("tatus byt").
    grid->setColumnWidth(column, std::max(width, HeaderWidth(grid, column)));
    ++column;
  }
  return grid;
}

int HeaderWidth(const QTableView* grid, int column) {
  const QHeaderView* header = grid->horizontalHeader();
  const QString title = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  if (title.isEmpty()) return 0;
  // The style's margins on both sides of a section's text, and a pixel for the grid line.
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 1;
  return QFontMetrics(header->font()).horizontalAdvance(title) + margin;
}

}  // namespace zelbrin
