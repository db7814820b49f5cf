#pragma once

#include "payroll/reports.h"

#include <QDialog>
#include <functional>
#include <memory>

class QListWidget;
class QRadioButton;

namespace payroll::forms {

// The report screen `reports` ("報表列印"): the reports of `repolist`, each
// built, narrowed in the search dialog and sent to the print preview, the
// default printer or a spreadsheet file. It stays open after every run.
class FrmReports : public QDialog {
    Q_OBJECT
public:
    explicit FrmReports(QWidget* parent = nullptr);

    // The period the builders and layouts read (YYYY/MM/DD--YYYY/MM/DD or "無").
    QString kaoqingriqi() const { return m_kaoqingriqi; }
    // The company title from MENJIN.INI.
    QString gongsititle() const { return m_gongsititle; }

    // What printing does instead of the default printer (tests); empty restores it.
    using PrintHandler = std::function<bool(report::Report&)>;
    static void setPrintHandler(const PrintHandler& handler);

public Q_SLOTS:
    // Runs the selected report to the selected output.
    void run();
    // The three outputs, given the chosen report's layout file.
    void topreview(const QString& layoutPath);
    void toprinter(const QString& layoutPath);
    void toexcel(const QString& layoutPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectedName() const;
    // Builds the selected report and lets the operator narrow it; false when the run ends.
    bool buildAndSearch(const QString& name, report::Data* rows);
    bool layoutOf(const QString& path, report::Layout* layout);
    // The report of the layout over the narrowed rows, with the title and period; nullptr when the run ends.
    std::unique_ptr<report::Report> prepare(const QString& layoutPath);

    QString m_kaoqingriqi;
    QString m_gongsititle;
    QListWidget* m_list;
    QRadioButton* m_screen;
    QRadioButton* m_printer;
    QRadioButton* m_file;
};

} // namespace payroll::forms
