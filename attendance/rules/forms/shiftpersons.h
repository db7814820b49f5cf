#pragma once

#include "attendance/rules/registrations.h"

#include <QObject>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace attendance::rules::forms {

// The persons with a shift as the registration and review screens list them:
// the grid `Grid1`, the sort options `Optiongroup1` (`Option1` to `Option4`:
// 用戶編號, 用戶工號, 部門編號, 班別) and the search that narrows the list. A
// reload keeps the current person when the list still holds them, else the first.
class ShiftPersonList : public QObject {
    Q_OBJECT
public:
    // A column: its header, the field of `customer` the search offers for it, and the value shown.
    struct Column {
        QString header;
        QString field;
        QString ShiftPerson::*value;
    };
    // How the search dialog runs; tests give their own. It receives the field
    // names and the function that narrows the list (and returns the count).
    using SearchRunner = std::function<void(
        const QStringList& fields, const std::function<int(const QString&, const QVariantList&)>& apply)>;

    // The grid is made at once, a child of `screen`; `fitColumns` makes the list as wide as its columns.
    ShiftPersonList(QWidget* screen, const QList<Column>& columns, bool fitColumns);
    // The sort options, made when the screen places them (they follow the screen's earlier controls).
    QGroupBox* makeSortBox();

    QTableView* grid() const { return m_grid; }
    const QList<ShiftPerson>& rows() const { return m_rows; }
    // The current row; -1 when the list is empty.
    int currentRow() const;
    // The current person's number; empty when the list is empty.
    QString selectedPerson() const;

    // Makes the first person current; nothing when the list is empty.
    void selectFirst();
    // Reads the list again in the chosen order and narrowing.
    void reload();
    // Orders the list by 0 用户编号, 1 用户工号, 2 部门编号, 3 班别.
    void sortBy(int order);
    // "尋找": narrows the list through the search dialog, then reads it again.
    void search();
    void setSearchRunner(const SearchRunner& runner) { m_searchRunner = runner; }

Q_SIGNALS:
    // The list was read again or its current row moved.
    void changed();

private:
    QWidget* m_screen;
    QList<Column> m_columns;
    bool m_fit;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QButtonGroup* m_sort = nullptr;
    QList<ShiftPerson> m_rows;
    int m_order = 0;
    QString m_where;
    QVariantList m_binds;
    SearchRunner m_searchRunner;
};

} // namespace attendance::rules::forms
