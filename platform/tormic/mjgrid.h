#pragma once

// Grids that show every column: each column as wide as its heading and its
// widest cell, and a grid without a horizontal scroll bar wide enough for all.

#include <QList>

class QTableView;

namespace tormic {

// Sizes the columns of `grid` to their headings and present cells, no column
// narrower than its entry in `minimums` (when given); a column the grid
// stretches keeps stretching. A grid whose horizontal scroll bar is off gets
// the minimum width that shows every visible column. Call again after reloading rows.
void fitColumns(QTableView* grid, const QList<int>& minimums = {});

} // namespace tormic
