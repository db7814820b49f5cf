/*
 * Lists the authorised cards of one door in a read-only table. The constructor reads the rows of
 * all doors into memory, and redraw() picks out those of the current door, so changing doors needs
 * no further read of the table.
 */
#include "devices/forms/optionusers.h"

#include "devices/usergroups.h"
#include "platform/tormic/mjgrid.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace devices {

AuthorisedPage::AuthorisedPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    const QStringList& fields = authorisedFields();
    // Read once: nothing in the editor changes the card orders.
    m_rows = authorisedRows();

    m_model = new QStandardItemModel(0, int(fields.size()), this);
    m_model->setHorizontalHeaderLabels(authorisedHeaders());
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->verticalHeader()->hide(); // no record selector
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
}

void AuthorisedPage::redraw()
{
    const QString door = state().shouquanDoor();
    // The row count is tested too because m_shown starts empty: the first call must build the list
    // even when the state names no door. A door without cards is simply rebuilt each time.
    if (door == m_shown && m_model->rowCount() > 0)
        return;
    m_shown = door;
    m_model->removeRows(0, m_model->rowCount());
    for (const AuthorisedRow& row : m_rows) {
        if (row.door != door)
            continue;
        QList<QStandardItem*> items;
        for (const QString& cell : row.cells) {
            auto* item = new QStandardItem(cell);
            item->setEditable(false);
            items << item;
        }
        // The model takes ownership of the items, so removeRows() above also deletes those of the
        // door shown before.
        m_model->appendRow(items);
    }
    tormic::fitColumns(m_grid);
}

} // namespace devices
