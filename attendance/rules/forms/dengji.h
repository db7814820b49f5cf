#pragma once

#include "attendance/rules/forms/shiftpersons.h"
#include "attendance/rules/registrations.h"
#include "platform/tormic/mjbaseform.h"

#include <QAbstractTableModel>
#include <functional>

class QPushButton;
class QTabWidget;
class QTableView;

namespace attendance::rules::forms {

// The registrations of one person on one page, edited in place.
class RegistrationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RegistrationModel(int page, QObject* parent = nullptr);
    enum Column { Start, End, Days, Hours, Minutes, Kind, Approver, Reason };
    void load(const QString& userId);
    int page() const { return m_page; }
    qint64 recnoAt(int row) const;
    int rowOf(qint64 recno) const;
    // The model column of a grid column: the leave page alone shows the kind.
    int columnOf(int gridColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    int m_page;
    QString m_userId;
    QList<Registration> m_rows;
};

// The registration screen "用戶請假登記": persons with a shift, and their leave,
// overtime, trip and outing periods on four pages.
class FrmDengji : public tormic::MjBaseForm {
    Q_OBJECT
public:
    explicit FrmDengji(QWidget* parent = nullptr);
    bool Init() override;

    // The active page, 1 to 4.
    int activePage() const;
    void activatePage(int page);
    // Orders the person list by 0 用户编号, 1 用户工号, 2 部门编号, 3 班别.
    void sortBy(int order);
    // Adds a registration of the selected person on the active page.
    void addRegistration();
    // Asks, then deletes the current registration of the active page.
    void deleteRegistration();
    // Opens the search over the person list.
    void search();

    QTableView* personGrid() const { return m_persons->grid(); }
    QTableView* pageGrid(int page) const;
    RegistrationModel* pageModel(int page) const;
    QString selectedPerson() const;
    QStringList approvers() const { return m_approvers; }

    // How the search dialog runs; tests give their own.
    using SearchRunner = ShiftPersonList::SearchRunner;
    void setSearchRunner(const SearchRunner& runner) { m_persons->setSearchRunner(runner); }

protected:
private:
    void personChanged();
    void colourTabs();

    ShiftPersonList* m_persons = nullptr;
    QTabWidget* m_pages = nullptr;
    QTableView* m_grids[4] {};
    RegistrationModel* m_models[4] {};
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QStringList m_approvers;
};

} // namespace attendance::rules::forms
