#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QStandardItemModel;
class QTableView;

namespace attendance::rules::forms {

class FrmBanbieadd;

// The shift list "班別設置（二十四小時制）": every live shift read-only, with a
// menu to add a shift (the add-shift dialog) or delete the current one.
class FrmPlanwork : public QDialog {
    Q_OBJECT
public:
    explicit FrmPlanwork(QWidget* parent = nullptr);

    // Entry 1 adds, entry 2 deletes; any other number does nothing.
    void gridpop(int bar);
    void gridadd();
    void griddelete();
    // Reads the table again, keeping the current shift current when it is still there.
    void refreshGrid();
    // The record number of the current row, 0 when the list is empty.
    qint64 currentRecno() const;
    QTableView* grid() const { return m_grid; }

    // How GridPopup is shown: the entry chosen (1-based), 0 when closed without
    // a choice. Tests put their own in place.
    using Chooser = std::function<int(const QStringList& entries, const QPoint& at)>;
    void setChooser(const Chooser& chooser) { m_chooser = chooser; }
    // How the add-shift dialog runs (modally by default).
    using DialogRunner = std::function<void(FrmBanbieadd& dialog)>;
    void setDialogRunner(const DialogRunner& runner) { m_runner = runner; }
    // Opens GridPopup at `at` and carries out the choice.
    void showGridPopup(const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectRecno(qint64 recno);

    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QList<qint64> m_recnos;
    Chooser m_chooser;
    DialogRunner m_runner;
};

} // namespace attendance::rules::forms
