#include "monitor/forms/rawdata.h"

#include "devices/forms/controllerdialog.h"
#include "monitor/collection.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjprogress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace monitor {

FrmRawdata::FrmRawdata(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRawdata"));
    setWindowTitle(QStringLiteral("讀取原始數據"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    m_picker = devices::newControllerPicker(this);
    const QList<QLabel*> labels = m_picker->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (labels.size() >= 2) {
        labels.at(0)->setObjectName(QStringLiteral("Label3"));
        labels.at(1)->setObjectName(QStringLiteral("Label4"));
    }
    layout->addWidget(m_picker);

    m_progress = new tormic::MjProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Mjprogressbar1"));
    m_progress->setVisible(false);
    // Its place is kept while hidden, as on a form of fixed places: showing it
    // at the start of a collection lays nothing out again.
    QSizePolicy kept = m_progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(kept);
    // Redrawn at most about 30 times a second: a redraw per record would cost more than the record.
    m_progress->setRepaintInterval(33);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("確定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(QStringLiteral("取消"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    m_ok->setAutoDefault(false);
    exit->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    // Opening: the controllers of the doors in use, then the speed and the
    // password handed to the library once.
    devices::offerControllers(m_picker, m_ok, devices::controllerItemsInUse());
    m_values.open();

    connect(m_ok, &QPushButton::clicked, this, &FrmRawdata::collect);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmRawdata::collect()
{
    const QStringList items = devices::chosenItems(m_picker);
    if (items.isEmpty())
        return;
    m_picker->lstSelected->clearSelection();
    CollectionRun run;
    run.baudRate = m_values.gnBaudRate;
    run.select = devices::chosenMarker(m_picker);
    run.progressStart = [this](const QString& title, int count) {
        m_progress->lblTitle->setText(title);
        m_progress->setVisible(true);
        m_progress->ReSet(count);
    };
    run.progressUpdate = [this](int read) { m_progress->Update(read); };
    run.progressComplete = [this] { m_progress->Complete(); };
    collectRecords(items, run);
}

} // namespace monitor
