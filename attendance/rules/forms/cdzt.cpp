/*
 * Edits the rules for lateness, early leaving and overtime rounding in a modal dialog. The
 * constructor builds five spin boxes from a table and fills them from readRules(), keeping the
 * whole set in m_read. On confirmation entered() lays the five values over that copy, so fields
 * without a usable control are written back unchanged. The dialog closes with acceptance after the
 * rules have passed rulesRefusal() and been written.
 */
#include "attendance/rules/forms/cdzt.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace attendance::rules::forms {

FrmCdzt::FrmCdzt(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("遲到/早退/加班設定"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* heading = new QLabel(QStringLiteral(" 遲到/早退/加班的計算方式(0表示不設定)"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    struct Line {
        const char* before;
        const char* after;
        int min, max;
        const char* tip;
    };
    // The row number is the index into m_spin, and the constructor's end and entered() match
    // indexes to fields by hand. A row that moves here must move in both. The rounding unit starts
    // at 1, as a unit of zero minutes could not divide time.
    const Line lines[5] = {
        { "從上班時間起", "分鐘內到達,不計做遲到.", 0, 720, "輸入0─720的值" },
        { "到下班時間止", "分鐘內離開,不計做早退.", 0, 720, "輸入0─720的值" },
        { "從上班時間起", "分鐘內到達,計做遲到,超過計做曠職.", 0, 720, "輸入0─720的值" },
        { "到下班時間止", "分鐘內離開,計做早退,超過計做曠職.", 0, 720, "輸入0─720的值" },
        { "加班時間每隔", "分鐘為一取整點.", 1, 60, "輸入1─60的值" },
    };
    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(lines[i].before), this), i, 0);
        m_spin[i] = new QSpinBox(this);
        m_spin[i]->setObjectName(QStringLiteral("Spinner%1").arg(i + 1));
        m_spin[i]->setRange(lines[i].min, lines[i].max);
        m_spin[i]->setToolTip(QString::fromUtf8(lines[i].tip));
        grid->addWidget(m_spin[i], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(lines[i].after), this), i, 2);
    }
    // The night-snack line stays hidden: the value read is written back as it was.
    auto* snackBefore = new QLabel(QStringLiteral("加班時間超過"), this);
    auto* snackAfter = new QLabel(QStringLiteral("發放夜宵費."), this);
    m_snack = new QTimeEdit(this);
    m_snack->setObjectName(QStringLiteral("Olecontrol1"));
    m_snack->setDisplayFormat(QStringLiteral("HH:mm"));
    // The casts give the list one element type, which the loop needs to deduce it from a label and
    // a time edit.
    for (QWidget* w :
        { static_cast<QWidget*>(snackBefore), static_cast<QWidget*>(snackAfter), static_cast<QWidget*>(m_snack) }) {
        // Hidden explicitly, so showing the dialog does not bring these children up with it.
        w->setVisible(false);
        w->setEnabled(false);
    }
    grid->addWidget(snackBefore, 5, 0);
    grid->addWidget(m_snack, 5, 1);
    grid->addWidget(snackAfter, 5, 2);

    auto* ok = new QPushButton(QStringLiteral("設置為初始值"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(ok, &QPushButton::clicked, this, &FrmCdzt::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Filled after the ranges are set, because a spin box clamps to its range: a stored 900 in the
    // first line appears as 720.
    m_read = readRules();
    m_spin[0]->setValue(m_read.lateGrace);
    m_spin[1]->setValue(m_read.earlyGrace);
    m_spin[2]->setValue(m_read.lateLimit);
    m_spin[3]->setValue(m_read.earlyLimit);
    m_spin[4]->setValue(m_read.roundUnit);
    const QTime snack(m_read.snackHour, m_read.snackMinute);
    // An hour of 25, for instance, makes no valid QTime, so midnight goes into the control while
    // m_read keeps the 25.
    m_snack->setTime(snack.isValid() ? snack : QTime(0, 0));
}

AttendanceRules FrmCdzt::entered() const
{
    AttendanceRules r = m_read; // the night-snack time as read, even one that is no valid time
    r.lateGrace = m_spin[0]->value();
    r.earlyGrace = m_spin[1]->value();
    r.lateLimit = m_spin[2]->value();
    r.earlyLimit = m_spin[3]->value();
    r.roundUnit = m_spin[4]->value();
    return r;
}

void FrmCdzt::confirm()
{
    const AttendanceRules r = entered();
    // An empty text means the rules are acceptable; otherwise it is the message to show, and
    // nothing is written.
    const QString refusal = rulesRefusal(r);
    if (!refusal.isEmpty()) {
        rt::alert(refusal, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
        return;
    }
    if (!writeRules(r)) {
        // The file could not be written: say so and keep the dialog with its values.
        rt::alert(QStringLiteral("無法寫入設定檔 %1﹗").arg(QString::fromLatin1(rt::INIFILE)),
            rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("提示"));
        return;
    }
    accept();
}

// This event comes when the window gains and when it loses activation, hence the second test. The
// focus returns to the confirm button whenever the dialog becomes active, also after a message box
// closes.
void FrmCdzt::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The button is looked up by its object name, so renaming it would silently end this focus
        // handling.
        if (auto* ok = findChild<QPushButton*>(QStringLiteral("Command1")))
            ok->setFocus();
    }
    QDialog::changeEvent(event);
}

} // namespace attendance::rules::forms
