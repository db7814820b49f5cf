/*
 * Keeps the grid of persons who have a shift, together with its sort order and search condition,
 * for the screens that show it. Sorting and searching both just change the stored order or
 * condition and call reload(), which queries again, refills the grid, restores the selected person
 * and emits changed. m_rows and the grid rows run in parallel, so a row number serves for both.
 */
#include "attendance/rules/forms/shiftpersons.h"

#include "platform/tormic/mjgrid.h"
#include "platform/tormic/mjsearchreportform.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace attendance::rules::forms {

ShiftPersonList::ShiftPersonList(QWidget* screen, const QList<Column>& columns, bool fitColumns)
    : QObject(screen)
    , m_screen(screen)
    , m_columns(columns)
    , m_fit(fitColumns)
{
    QStringList headers;
    for (const Column& c : columns)
        headers << c.header;
    m_model = new QStandardItemModel(0, int(columns.size()), this);
    m_model->setHorizontalHeaderLabels(headers);
    m_grid = new QTableView(screen);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Must follow setModel(), which creates the selection model used here.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ShiftPersonList::changed);

    // The default runner shows the search dialog modally; the apply callback it passes on returns
    // the number of persons found.
    m_searchRunner
        = [screen](const QStringList& fields, const std::function<int(const QString&, const QVariantList&)>& apply) {
              tormic::MjSearchReportForm dialog(fields, apply, screen);
              dialog.exec();
          };
}

QGroupBox* ShiftPersonList::makeSortBox()
{
    auto* box = new QGroupBox(QStringLiteral(" 排序方式"), m_screen);
    box->setObjectName(QStringLiteral("Optiongroup1"));
    auto* column = new QVBoxLayout(box);
    m_sort = new QButtonGroup(this);
    const char* const names[4] = { "用戶編號", "用戶工號", "部門編號", "班別" };
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(names[i]), box);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        // The button id is the order number itself, so a click passes 0 to 3 straight to sortBy().
        m_sort->addButton(option, i);
        column->addWidget(option);
    }
    m_sort->button(0)->setChecked(true);
    // idClicked comes from user clicks only, so the setChecked() in sortBy() does not call back
    // here.
    connect(m_sort, &QButtonGroup::idClicked, this, &ShiftPersonList::sortBy);
    return box;
}

int ShiftPersonList::currentRow() const
{
    const int row = m_grid->currentIndex().row();
    return row >= 0 && row < m_rows.size() ? row : -1;
}

QString ShiftPersonList::selectedPerson() const
{
    const int row = currentRow();
    return row >= 0 ? m_rows.at(row).id : QString();
}

void ShiftPersonList::selectFirst()
{
    if (!m_rows.isEmpty())
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void ShiftPersonList::reload()
{
    // The person is remembered by id, since a new order or condition can move the row. If the id
    // is no longer found, keepRow stays 0 and the first row becomes current.
    const QString keep = selectedPerson();
    m_rows = personsWithShift(m_order, m_where, m_binds);
    m_model->removeRows(0, m_model->rowCount());
    int keepRow = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ShiftPerson& p = m_rows.at(i);
        QList<QStandardItem*> items;
        for (const Column& c : std::as_const(m_columns))
            items << new QStandardItem(p.*c.value);
        m_model->appendRow(items);
        if (!keep.isEmpty() && p.id == keep)
            keepRow = i;
    }
    if (m_fit)
        tormic::fitColumns(m_grid);
    if (!m_rows.isEmpty())
        m_grid->setCurrentIndex(m_model->index(keepRow, 0));
    // Sent even when the row number is the same as before, because another person may now stand
    // there, or nobody.
    Q_EMIT changed();
}

void ShiftPersonList::sortBy(int order)
{
    m_order = order;
    // m_sort is null until makeSortBox() is called, and an unknown order has no button.
    if (m_sort && m_sort->button(order))
        m_sort->button(order)->setChecked(true);
    reload();
}

void ShiftPersonList::search()
{
    QStringList fields;
    for (const Column& c : std::as_const(m_columns))
        fields << c.field;
    m_searchRunner(fields, [this](const QString& where, const QVariantList& binds) {
        // The condition is kept, so later sorting stays within the persons found.
        m_where = where;
        m_binds = binds;
        reload();
        return int(m_rows.size());
    });
    reload();
}

} // namespace attendance::rules::forms
