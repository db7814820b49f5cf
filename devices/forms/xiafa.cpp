/*
 * Writes the parameters of the chosen doors to their controllers while a progress window is open.
 * The constructor fills the picker and opens the communication values. Each press of the confirm
 * button gathers the chosen doors and hands them to the free function devices::runDownload() with
 * the speed, the year and a set of callbacks. The callbacks bring status texts and counts back to
 * the label and the progress window during the run.
 */
#include "devices/forms/xiafa.h"

#include "devices/download.h"
#include "devices/forms/controllerdialog.h"
#include "platform/runtime/clock.h"
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

namespace {
const QString kCaption = QStringLiteral("下載門/控制器參數");
}

FrmXiaFa::FrmXiaFa(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXiaFa"));
    setWindowTitle(kCaption);
    setModal(false);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    m_picker = newControllerPicker(this);
    layout->addWidget(m_picker);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label1"));
    bottom->addWidget(m_status, 1);
    m_ok = new QPushButton(QStringLiteral("確定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(QStringLiteral("取消"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    m_ok->setAutoDefault(false);
    exit->setAutoDefault(false);
    bottom->addWidget(m_ok);
    bottom->addWidget(exit);
    layout->addLayout(bottom);

    offerControllers(m_picker, m_ok, doorItemsInUse());
    m_values.open();

    connect(m_ok, &QPushButton::clicked, this, &FrmXiaFa::runDownload);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
}

void FrmXiaFa::runDownload()
{
    const QStringList items = chosenItems(m_picker);
    if (items.isEmpty())
        return;
    // The holidays sent are those of the year the run starts in, however long the screen has been open.
    const int year = rt::clock().now().date().year();
    // The run holds the screen; the progress window shows how far it is.
    tormic::MjProgressForm progress(this);
    progress.setWindowTitle(kCaption);
    progress.mjprogressbar1->lblTitle->setText(kCaption);
    progress.show();
    // The bar is sized by the number of chosen items, which is why the progress callback below can
    // ignore its second argument.
    progress.mjprogressbar1->ReSet(int(items.size()));

    DownloadHooks hooks;
    hooks.select = chosenMarker(m_picker);
    // The progress window is captured by reference and lives on this function's stack, so the
    // hooks must not be kept beyond the run.
    hooks.status = [this, &progress](const QString& text) {
        m_status->setText(text);
        // setText() only schedules a paint, which would wait for the event loop while the run
        // holds it; repaint() draws the text at once.
        m_status->repaint();
        progress.mjprogressbar1->lblTitle->setText(text);
    };
    hooks.progress = [&progress](int done, int) { progress.mjprogressbar1->Update(done); };
    // The namespace is needed: the bare name would find the member function, which takes no
    // arguments.
    devices::runDownload(items, m_values.gnBaudRate, year, hooks);
    progress.mjprogressbar1->Complete();
}

} // namespace devices
