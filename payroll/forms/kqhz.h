#pragma once

#include "payroll/summary.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>

class QPushButton;
class QSqlTableModel;
class QTableView;

namespace payroll::forms {

// The attendance summary screen `kqhz`: `kqhzlb3` in a read-only grid, its
// operations reached through the payroll toolbar: the summary run (the hidden
// Command1), the search and the spreadsheet export.
class FrmKqhz : public QDialog {
    Q_OBJECT
public:
    explicit FrmKqhz(QWidget* parent = nullptr);

    // The period text of the caption ("无" without expected punches).
    QString kaoqingriqi() const { return m_kaoqingriqi; }
    // The night-snack time read when the screen opened.
    const NightSnack& nightSnack() const { return m_snack; }
    QSqlTableModel* model() const { return m_model; }

public Q_SLOTS:
    // The export button of the toolbar: the summary's own report name.
    void toexcel();
    // Exports the chosen columns of the rows in view to <program>/<name>.xls.
    void toexcel(const QString& cReportName);
    // The search over `kqhzlb3`; the grid then shows the rows found.
    void findrecord();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void summarise();
    void placeControls();
    void fitWorkArea();
    // The window manager's frame about the screen (none before it is framed).
    QMargins frameMargins() const;

    QString m_kaoqingriqi;
    NightSnack m_snack;
    QSqlTableModel* m_model;
    QTableView* m_grid;
    QPushButton* m_command1;
    QPointer<QWidget> m_area; // the program window's work area the screen covers
    QMargins m_frame; // the frame the screen was last fitted with
};

} // namespace payroll::forms
