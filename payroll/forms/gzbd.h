#pragma once

#include "payroll/payrollsheet.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;
class QVBoxLayout;

namespace rt {
class TableUse;
}

namespace payroll::forms {

// The rows of the sheet the grid shows, with their record numbers; a typed
// value goes to the table through the sheet's logic.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject* parent = nullptr);
    void setView(const SheetView& view, const QList<SalaryItem>& items);
    // Reads one row again from the table.
    void refreshRow(int row);
    const SheetView& view() const { return m_view; }
    qint64 recno(int row) const { return m_view.recnos.value(row, -1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // A cell was typed into and stored.
    void edited(int row);

private:
    SheetView m_view;
    QHash<QString, int> m_decimals; // of the number items, by name
};

// The payroll sheet `gzbd`: one month's rows in an editable grid, its
// operations run from the payroll toolbar (the hidden Command1 to Command4,
// and save, findrecord, toexcel and recalculate).
class FrmGzbd : public QDialog {
    Q_OBJECT
public:
    // Asks the month and opens it; nullptr when the month dialog is cancelled
    // or the month cannot be opened (the operator has been told why).
    static FrmGzbd* open(QWidget* parent = nullptr);
    ~FrmGzbd() override;

    QString month() const { return m_month; }
    SheetModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }
    // True while the live tables hold changes that are not in the month's snapshot.
    bool unsaved() const { return m_unsaved; }
    const TaxSettings& taxSettings() const { return m_tax; }

    // The text of the configuration file's marker of unsaved changes, [GongZi] WeiBaoCun.
    static QString unsavedMonth();

public Q_SLOTS:
    void save();
    void findrecord();
    // The toolbar's export: the sheet's own report name.
    void toexcel();
    void toexcel(const QString& cReportName);
    void recalculate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FrmGzbd(const QString& month, QWidget* parent);
    bool start();
    void compute();
    void reloadAndCompute();
    void salaryItems();
    void refreshPersons();
    void showRows();
    void cellLeft(const QModelIndex& current, const QModelIndex& previous);
    void setUnsaved(bool unsaved);
    void tell(const ComputeResult& result);
    bool runComputation();
    bool loadFresh();
    void adoptToolbar();
    void setCurrent(int row, int column);

    QString m_month;
    QString m_where;
    QVariantList m_binds;
    TaxSettings m_tax;
    bool m_unsaved = false;
    std::unique_ptr<rt::TableUse> m_use;
    SheetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_commands[4] {};
};

} // namespace payroll::forms
