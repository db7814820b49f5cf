/*
 * Lets the user pick a report and sends it to preview, printer or spreadsheet. run() picks the
 * path from the radio buttons; each path builds the rows, lets a search narrow them and goes on
 * only if that search found something. Preview and print share prepare(), which also loads the
 * layout, while the spreadsheet takes the rows alone and asks for a range. The company title and
 * the period are read once in the constructor, so repeated runs of one dialog use the same values.
 */
#include "payroll/forms/reports.h"

#include "payroll/export.h"
#include "payroll/forms/recsope.h"
#include "payroll/summary.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjprogress.h"
#include "platform/tormic/mjsearchreportform.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace payroll::forms {

namespace {

// One handler shared by all dialogs, created empty on first use. While it is empty toprinter()
// uses a QPrinter, so setting an empty handler restores that.
FrmReports::PrintHandler& printHandler()
{
    static FrmReports::PrintHandler handler;
    return handler;
}

} // namespace

void FrmReports::setPrintHandler(const PrintHandler& handler)
{
    printHandler() = handler;
}

FrmReports::FrmReports(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReports"));
    setModal(true);
    setWindowTitle(QStringLiteral("報表列印"));
    m_gongsititle = companyTitle();
    m_kaoqingriqi = derivedPeriodText(kReportPeriod);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可用報表﹕"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstReport"));
    for (const ReportListEntry& e : reportList()) {
        auto* item = new QListWidgetItem(e.text, m_list);
        // The entry's text is for display; selectedName() reads the report's name back from this
        // role.
        item->setData(Qt::UserRole, e.name);
    }
    // Without a current row selectedName() is empty and run() does nothing, so the first report is
    // selected up front.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &FrmReports::run);
    left->addWidget(m_list);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* group = new QGroupBox(QStringLiteral(" 輸出類型"), this);
    group->setObjectName(QStringLiteral("opgOutput"));
    auto* options = new QVBoxLayout(group);
    m_screen = new QRadioButton(QStringLiteral("預覽列印"), group);
    m_screen->setObjectName(QStringLiteral("optScreen"));
    m_screen->setChecked(true);
    m_printer = new QRadioButton(QStringLiteral("輸出列印"), group);
    m_printer->setObjectName(QStringLiteral("optPrinter"));
    m_file = new QRadioButton(QStringLiteral("另存EXCEL"), group);
    m_file->setObjectName(QStringLiteral("optFile"));
    options->addWidget(m_screen);
    options->addWidget(m_printer);
    options->addWidget(m_file);
    right->addWidget(group);
    right->addStretch();
    auto* runButton = new QPushButton(QStringLiteral("確定"), this);
    runButton->setObjectName(QStringLiteral("cmdRun"));
    runButton->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("取消"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    right->addWidget(runButton);
    right->addWidget(close);
    layout->addLayout(right);
    connect(runButton, &QPushButton::clicked, this, &FrmReports::run);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(460, 320);
}

bool FrmReports::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list runs the report once (not a second time through the default button).
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            run();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString FrmReports::selectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString().trimmed() : QString();
}

void FrmReports::run()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const QString path = report::layoutPath(name);
    // The spreadsheet needs no layout; preview and print do.
    if (!m_file->isChecked() && !QFile::exists(path)) {
        rt::alert(QStringLiteral("此報表文件不存在。"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return;
    }
    if (m_file->isChecked())
        toexcel(path);
    else if (m_printer->isChecked())
        toprinter(path);
    else
        topreview(path);
}

// Fills rows and lets the user search them. Returns false when the build fails or ends in another
// outcome than Built, or when the search finds nothing; of these only the failed build raises a
// message here.
bool FrmReports::buildAndSearch(const QString& name, report::Data* rows)
{
    std::unique_ptr<tormic::MjProgressForm> progress;
    int total = 0;
    attendance::rules::Progress steps;
    // The form is created when the build announces its step count; a build that never does so
    // shows none, hence the null tests on progress.
    steps.reset = [&](int n) {
        total = n;
        progress = std::make_unique<tormic::MjProgressForm>(this);
        progress->mjprogressbar1->lblTitle->setText(QStringLiteral("正在統計考勤數據..."));
        progress->show();
        progress->mjprogressbar1->ReSet(n);
    };
    steps.update = [&](int done) {
        // Thins out the updates: of 1000 steps every tenth reaches the bar. With 50 steps the
        // quotient is 0, and max() raises it to 1 to avoid a division by zero.
        if (progress && done % std::max(1, total / 100) == 0)
            progress->mjprogressbar1->Update(done);
    };
    ReportResult result;
    QString error;
    const BuildOutcome outcome = buildReport(name, m_kaoqingriqi, steps, &result, &error);
    // The form is removed first so that it does not linger behind the error message or the search
    // dialog.
    if (progress) {
        progress->mjprogressbar1->Complete();
        progress.reset();
    }
    if (outcome == BuildOutcome::Failed) {
        rt::alert(QStringLiteral("報表數據無法生成﹕") + error, rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return false;
    }
    if (outcome != BuildOutcome::Built)
        return false;

    *rows = reportRows(result);
    // Each call of the callback replaces rows with the matches, so the caller receives those of
    // the last search. The captures by reference hold because exec() returns before result goes
    // out of scope.
    tormic::MjSearchReportForm search(
        result.captions,
        [&](const QString& where, const QVariantList& binds) {
            *rows = reportRows(result, where, binds);
            return rows->rowCount();
        },
        this);
    search.exec();
    return search.found() > 0;
}

// Opening and parsing can both fail; either leaves its reason in why and falls through to the one
// message. Use layout only after true.
bool FrmReports::layoutOf(const QString& path, report::Layout* layout)
{
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    else if (report::parseLayout(file.readAll(), layout, &why))
        return true;
    rt::alert(QStringLiteral("報表文件 %1 無法使用﹕%2").arg(QDir::toNativeSeparators(path), why),
              rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
    return false;
}

std::unique_ptr<report::Report> FrmReports::prepare(const QString& layoutPath)
{
    report::Layout layout;
    report::Data rows;
    // The layout comes first: an unusable file is reported before the user sits through the build
    // and the search.
    if (!layoutOf(layoutPath, &layout) || !buildAndSearch(selectedName(), &rows))
        return nullptr;
    auto r = std::make_unique<report::Report>(layout, rows);
    r->setParameter(QStringLiteral("gongsititle"), m_gongsititle);
    r->setParameter(QStringLiteral("kaoqingriqi"), m_kaoqingriqi);
    return r;
}

void FrmReports::topreview(const QString& layoutPath)
{
    if (const auto r = prepare(layoutPath))
        r->preview(this);
}

void FrmReports::toprinter(const QString& layoutPath)
{
    const auto r = prepare(layoutPath);
    if (!r)
        return;
    bool printed = false;
    if (printHandler()) {
        printed = printHandler()(*r);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        // An empty name means no printer is available; print() is then skipped and the message
        // below appears, as it does when printing itself returns false.
        printed = !printer.printerName().isEmpty() && r->print(&printer);
    }
    if (!printed)
        rt::alert(QStringLiteral("報表無法列印﹗請檢查預設的印表機。"), rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

void FrmReports::toexcel(const QString& layoutPath)
{
    Q_UNUSED(layoutPath)
    const QString name = selectedName();
    report::Data rows;
    if (!buildAndSearch(name, &rows))
        return;
    ExportSteps steps;
    steps.chooseRange = [this](int count) { return FrmRecsope::ask(count, this); };
    exportRows(rows, spreadsheetPath(name), steps);
}

} // namespace payroll::forms
