/*
 * Measures each visible column, applies the widths the header lets it set, and adds them up to
 * give a grid without a horizontal scroll bar its minimum width.
 */
#include "platform/tormic/mjgrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tormic {

void fitColumns(QTableView* grid, const QList<int>& minimums)
{
    QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemView* view = grid; // the table keeps its column hint protected
    // A little air on either side of the widest text, so that columns do not run together.
    const int air = header->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 2;
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // Entries missing from minimums count as 0. With hints of 40 and 70, air of 12 and a
        // minimum of 75, the column gets 82.
        const int wanted
            = std::max({ header->sectionSizeHint(c) + air, view->sizeHintForColumn(c) + air, minimums.value(c, 0) });
        // A stretched column is not resized, but its wanted width still counts in the total.
        if (header->sectionResizeMode(c) != QHeaderView::Stretch
            && !(header->stretchLastSection() && header->logicalIndex(header->count() - 1) == c))
            header->resizeSection(c, wanted);
        total += wanted;
    }
    if (grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return;
    int width = total + 2 * grid->frameWidth();
    if (grid->verticalHeader()->isVisible())
        width += grid->verticalHeader()->sizeHint().width();
    if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // The minimum only grows, so a later call with narrower content keeps the earlier width.
    grid->setMinimumWidth(std::max(grid->minimumWidth(), width));
}

} // namespace tormic
