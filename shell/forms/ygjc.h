#pragma once

#include "platform/report/report.h"
#include "shell/rewards.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QTableView;

namespace shell::forms {

// The register's rows as the grid shows and edits them; every edit stays
// pending in the register until it is committed or reverted.
class RewardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { UserId, JobNumber, Name, Date, Kind, Reason, ColumnCount };
    explicit RewardModel(RewardRegister* reg, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A date is taken as year/month/day; a text that is not a date is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void reload();

private:
    RewardRegister* m_reg;
};

// The drop-down lists without typing: the persons (number, job number and
// name) in the first column, the kinds in the fifth.
class RewardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The rewards-and-penalties screen `ygjc`: the register in a grid, committed
// by "確認" or discarded by "取消" as a whole, searched and printed.
class FrmYgjc : public QDialog {
    Q_OBJECT
public:
    explicit FrmYgjc(QWidget* parent = nullptr);
    bool Init();
    RewardRegister& reg() { return m_reg; }
    // The rows the last search left for the report.
    const report::Data& lastResult() const { return m_result; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addRow();
    void deleteRow();
    void confirmEdits();
    void cancelEdits();
    // Opens the search over the result set; the number of rows it left.
    int search();
    void print();
    void focusGrid(int row);

    RewardRegister m_reg;
    RewardModel* m_model;
    QTableView* m_grid;
    report::Data m_result;
    bool m_leaving = false;
};

} // namespace shell::forms
