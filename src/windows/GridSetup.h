#pragma once
// The look shared by every read-only grid of the inspection windows.
#include <initializer_list>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace zelbrin {

/// A read-only grid on model with fixed rows of rowHeight pixels, grid lines, a vertical scroll
/// bar only when needed and the given column widths, each widened to what its title needs.
QTableView* MakeGrid(QAbstractItemModel* model, int rowHeight, std::initializer_list<int> widths,
                     QWidget* parent);

/// Pixels that the title of column needs in grid's header with the desktop's font.
int HeaderWidth(const QTableView* grid, int column);

}  // namespace zelbrin
