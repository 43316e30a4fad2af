#pragma once
// The look shared by every read-only grid of the inspection windows.
#include <initializer_list>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace zelbrin {

/// A read-only grid on model with fixed rows of rowHeight pixels, grid lines, a vertical scroll
/// bar only when needed and the given column widths.
QTableView* MakeGrid(QAbstractItemModel* model, int rowHeight, std::initializer_list<int> widths,
                     QWidget* parent);

}  // namespace zelbrin
