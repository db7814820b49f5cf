/*
 * Shows the weekdays and duration of one bell string for editing and hands a bell string back. The
 * constructor decodes the argument into the boxes and the spinner, and confirming decodes the
 * argument again, overlays the controls' values and encodes the result. Until then the result
 * equals the argument, so each way out of the dialog leaves a usable string.
 */
#include "devices/forms/baonao.h"

#include "devices/bells.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

FrmBaonao::FrmBaonao(const QString& bell, QWidget* parent)
    : QDialog(parent)
    , m_argument(bell)
    , m_result(bell)
{
    setObjectName(QStringLiteral("frmBaonao"));
    setWindowTitle(QStringLiteral("進階選項"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    const Bell b = decodeBell(bell);
    auto* days = new QGroupBox(QStringLiteral("鬧鈴星期"), this);
    days->setObjectName(QStringLiteral("Frame1"));
    auto* dayRow = new QHBoxLayout(days);
    static const char* const names[7] = { "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
    // Day 0 is Sunday in the names and the bell's day index alike, while object names count from
    // 1: Sunday is Check1.
    for (int day = 0; day < 7; ++day) {
        m_days[day] = new QCheckBox(QString::fromUtf8(names[day]), days);
        m_days[day]->setObjectName(QStringLiteral("Check%1").arg(day + 1));
        m_days[day]->setChecked(b.ringsOn(day));
        dayRow->addWidget(m_days[day]);
    }

    auto* label = new QLabel(QStringLiteral("持續時間﹕"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_seconds = new QSpinBox(this);
    m_seconds->setObjectName(QStringLiteral("Spinner1"));
    m_seconds->setRange(0, 99);
    // A stored duration outside the range is shown at its nearest limit, so 120 appears as 99 and
    // confirming writes 99.
    m_seconds->setValue(qBound(0, b.seconds, 99));
    auto* unit = new QLabel(QStringLiteral("秒"), this);
    unit->setObjectName(QStringLiteral("Label2"));

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &FrmBaonao::confirm);
    connect(cancel, &QPushButton::clicked, this, &FrmBaonao::reject);

    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(label);
    durationRow->addWidget(m_seconds);
    durationRow->addWidget(unit);
    durationRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(days);
    layout->addLayout(durationRow);
    layout->addLayout(buttons);
}

QString FrmBaonao::edit(const QString& bell, QWidget* parent)
{
    FrmBaonao dialog(bell, parent);
    // The exec() result is not needed, because confirm() and reject() have each set the string to
    // return.
    dialog.exec();
    return dialog.bellString();
}

void FrmBaonao::confirm()
{
    // The on flag, hour and minute are the argument's; the boxes and the spinner give the rest.
    Bell b = decodeBell(m_argument);
    for (int day = 0; day < 7; ++day)
        b.setRingsOn(day, m_days[day]->isChecked());
    // Takes over digits still being typed, so that value() does not return the number from before
    // them.
    m_seconds->interpretText();
    b.seconds = m_seconds->value();
    m_result = encodeBell(b);
    accept();
}

void FrmBaonao::reject()
{
    // Escape and the window's close button also arrive here through QDialog, not just the cancel
    // button.
    m_result = m_argument;
    QDialog::reject();
}

} // namespace devices
