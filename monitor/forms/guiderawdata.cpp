/*
 * Lets the operator choose a range of days and the kinds of record to take, hands that choice to
 * importJournal() and reports the outcome. create() is the way in: it takes `comeinfo` before the
 * form exists and then moves the hold into it, so no form is built without the table. runImport()
 * copies the fields into an ImportOptions, follows the import through a callback that writes to
 * the progress line, and ends with an error message or a row count. Neither outcome closes the
 * form, so another range can follow.
 */
#include "monitor/forms/guiderawdata.h"

#include "monitor/journalimport.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace monitor {

namespace {

const QString kCaption = QStringLiteral("導入原始數據");
const QString kDateShown = QStringLiteral("yyyy/MM/dd");

QDateEdit* datePicker(const QString& name, const QDate& date, QWidget* parent)
{
    auto* box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setDisplayFormat(kDateShown);
    box->setCalendarPopup(true);
    return box;
}

} // namespace

// Only `comeinfo` decides whether the screen opens. The result belongs to `parent`, or to the
// caller when `parent` is null, and the table hold lives until the form is destroyed: merely
// hiding the form does not end it.
FrmGuiderawdata* FrmGuiderawdata::create(QWidget* parent)
{
    auto comeinfo = std::make_unique<rt::TableUse>(QStringLiteral("comeinfo"), true);
    if (!comeinfo->ok()) {
        rt::alert(QStringLiteral("刷卡記錄表 comeinfo 正被其它畫面使用﹐請關閉該畫面後再導入原始數據﹗"),
            rt::MB_OK + rt::MB_ICONEXCLAMATION, kCaption);
        return nullptr;
    }
    auto* form = new FrmGuiderawdata(parent);
    form->m_comeinfo = std::move(comeinfo);
    form->m_orders = std::make_unique<rt::TableUse>(QStringLiteral("orders"), false);
    return form;
}

FrmGuiderawdata::FrmGuiderawdata(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmguiderawdata"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    // The clock is read once, so both default dates are counted from the same day even at
    // midnight.
    const QDate today = rt::clock().now().date();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* label1 = new QLabel(QStringLiteral("文件開始日期﹕"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    // The range offered starts 31 days back: on 31 March of an ordinary year it runs from 28
    // February to 31 March.
    m_from = datePicker(QStringLiteral("Olecontrol1"), today.addDays(-31), this);
    form->addRow(label1, m_from);
    auto* label2 = new QLabel(QStringLiteral("文件結束日期﹕"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_to = datePicker(QStringLiteral("Olecontrol2"), today, this);
    form->addRow(label2, m_to);
    layout->addLayout(form);

    m_cards = new QCheckBox(QStringLiteral("導入刷卡數據"), this);
    m_cards->setObjectName(QStringLiteral("Check1"));
    m_cards->setChecked(true);
    m_events = new QCheckBox(QStringLiteral("導入非刷卡數據"), this);
    m_events->setObjectName(QStringLiteral("Check2"));
    m_events->setChecked(true);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_cards);
    checks->addWidget(m_events);
    checks->addStretch();
    layout->addLayout(checks);

    m_progress = new QLineEdit(this);
    m_progress->setObjectName(QStringLiteral("Text1"));
    m_progress->setReadOnly(true);
    // Read-only still allows focus; this keeps the Tab key from stopping at the line.
    m_progress->setFocusPolicy(Qt::NoFocus);
    m_progress->setMinimumWidth(320);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(QStringLiteral("取消"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    // Inside a QDialog push buttons are auto-default, so Enter in a date field would otherwise
    // press one of them.
    ok->setAutoDefault(false);
    exit->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &FrmGuiderawdata::runImport);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only declares TableUse, and unique_ptr needs the complete type
// to delete it.
FrmGuiderawdata::~FrmGuiderawdata() = default;


void FrmGuiderawdata::paintEvent(QPaintEvent* event)
{
    // The decorative picture stretched over the frame, when the installation has it.
    static const QPixmap picture(rt::progPath(QStringLiteral("bitmaps/text.bmp")));
    // The pixmap is loaded at the first paint and kept; a file that is absent or unreadable gives
    // a null one, and the plain background stays.
    if (!picture.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), picture);
    }
    QDialog::paintEvent(event);
}

void FrmGuiderawdata::runImport()
{
    ImportOptions options;
    options.from = m_from->date();
    options.to = m_to->date();
    // Equal dates pass, which gives a range of a single day.
    if (options.to < options.from) {
        rt::prompter().messageBox(QStringLiteral("開始日期不能大於結束日期﹐請重新設置﹗"),
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示信息"));
        return;
    }
    options.cards = m_cards->isChecked();
    options.events = m_events->isChecked();
    // The line changes with every row; it is drawn a few times a second so that
    // drawing never costs the import its speed.
    QElapsedTimer drawn;
    drawn.start();
    // The text is made only when it is drawn: making it for every row would
    // cost the import more than the row itself.
    options.progress = [this, &drawn](const QDate& day, int rows) {
        // Nothing is drawn in the first 100 ms, so a short import goes straight to its final text.
        if (drawn.elapsed() >= 100) {
            m_progress->setText(QStringLiteral("讀取日期﹕%1 導入條數﹕%2").arg(day.toString(kDateShown)).arg(rows));
            // setText() only schedules a paint for the event loop, which this function does not
            // return to until the import ends; repaint() draws at once.
            m_progress->repaint();
            drawn.restart();
        }
    };
    // The callback refers to the local `drawn`, so it may be called only while this function is
    // still running.
    const ImportResult result = importJournal(options);
    if (!result.ok) {
        m_progress->setText(QStringLiteral("導入失敗﹐刷卡記錄表未作改動﹗"));
        rt::alert(QStringLiteral("導入原始數據失敗﹕%1\n刷卡記錄表保持導入前的內容。").arg(result.error),
            rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("錯誤"));
        return;
    }
    m_progress->setText(QStringLiteral("已導入原始數據條數﹕%1 完成﹗").arg(result.rows));
    // Invalid lines do not make the import fail: the row count is already on the progress line
    // when this message tells of them.
    if (result.invalid > 0) {
        rt::prompter().messageBox(
            QStringLiteral("原始數據中有 %1 行不是有效的記錄﹐未導入（第一行在 %2）。原始數據文件保持原樣。")
                .arg(result.invalid)
                .arg(result.firstInvalid),
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    }
}

} // namespace monitor
