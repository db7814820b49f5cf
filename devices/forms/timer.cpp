/*
 * Lets the operator pick controllers and hands them to runClock() together with the settings of
 * the screen. The constructor builds the picker and the buttons, fills the picker, opens the
 * communication values and connects the buttons last. runClocks() gathers the selection and the
 * tick box anew at each press, so what is set at that moment counts.
 */
#include "devices/forms/timer.h"

#include "devices/clock.h"
#include "devices/forms/controllerdialog.h"
#include "platform/tormic/mjclock.h"
#include "platform/tormic/mjpicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

FrmTimer::FrmTimer(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("設置時鐘"));
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    m_picker = newControllerPicker(this);
    layout->addWidget(m_picker);

    auto* bottom = new QHBoxLayout;
    m_readFirst = new QCheckBox(QStringLiteral("先查看時間"), this);
    m_readFirst->setObjectName(QStringLiteral("chkReadFirst"));
    m_readFirst->setChecked(true);
    bottom->addWidget(m_readFirst);
    auto* clock = new tormic::MjClock(this);
    clock->setObjectName(QStringLiteral("mjclock"));
    bottom->addWidget(clock);
    bottom->addStretch();
    m_ok = new QPushButton(QStringLiteral("確定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // In a dialog an auto-default button can be triggered by Enter from another control; switching
    // this off keeps Enter from starting a run by accident.
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // Opening: the controllers of the doors in use, the picker, then the
    // speed and the password handed to the library once.
    offerControllers(m_picker, m_ok, controllerItemsInUse());
    // Opened once per screen; each later run takes its speed from m_values without opening it
    // again.
    m_values.open();

    connect(m_ok, &QPushButton::clicked, this, &FrmTimer::runClocks);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmTimer::runClocks()
{
    const QStringList items = chosenItems(m_picker);
    // With nothing chosen the press ends here and no run is started.
    if (items.isEmpty())
        return;
    ClockRun run;
    run.readFirst = m_readFirst->isChecked();
    run.baudRate = m_values.gnBaudRate;
    run.select = chosenMarker(m_picker);
    runClock(items, run);
}

} // namespace devices
