/*
 * Reads the card lists of chosen controllers through a COM control, stores them in `cardinfo` and
 * can show the collected rows. create obtains the table and the control before a window exists, so
 * a failure yields null and no half-built screen. collect empties the table and then starts one
 * read per controller, while the control's events reach onComm, which feeds the items to the
 * CardListTransfer that m_transfer points at. That pointer is set only during a read, and it is
 * the link between the two methods.
 */
#include "cards/forms/getcard.h"

#include "cards/cardlist.h"
#include "cards/forms/intakescreen.h"
#include "platform/com/com.h"
#include "platform/com/host.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjprogress.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace cards {

namespace {
const QString kProgId = QStringLiteral("OstrelP.Ostrel");
const QString kInfo = QStringLiteral("信息");

// A COM error of the control, as the operator is told it: its number and its text.
void tellControlError(const com::ComError& e)
{
    rt::alert(QStringLiteral("读卡控件错误 %1：%2").arg(e.number()).arg(e.description()),
        rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("错误"));
}
} // namespace

FrmGetcard* FrmGetcard::create(QWidget* parent)
{
    // The table is claimed before the control is created, so a busy table costs no COM work. Both
    // are held by unique pointers, and an early return releases whatever was obtained.
    auto use = std::make_unique<rt::TableUse>(QStringLiteral("cardinfo"), true);
    if (!use->ok()) {
        rt::alert(QStringLiteral("注册卡号表正在使用中！"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return nullptr;
    }
    std::unique_ptr<QObject> control;
    try {
        control = com::createObject(kProgId);
    } catch (const com::ComError& e) {
        rt::alert(QStringLiteral("读卡控件无法创建：") + QString::fromUtf8(e.what()),
            rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("错误"));
        return nullptr;
    }
    // Null without an exception also ends in a null screen, here without a message.
    if (!control)
        return nullptr;
    return new FrmGetcard(std::move(control), std::move(use), parent);
}

// Qt::Window gives the screen a window of its own even when it has a parent.
FrmGetcard::FrmGetcard(std::unique_ptr<QObject> control, std::unique_ptr<rt::TableUse> use, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_control(std::move(control))
    , m_use(std::move(use))
{
    setObjectName(QStringLiteral("frmGetcard"));
    setWindowTitle(QStringLiteral("采集注册卡号"));
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    // The control is hosted invisible and disabled, in user mode.
    m_control->setObjectName(QStringLiteral("OleZqmjComm"));
    // The site is set before initNew, so that the control already has its host when it
    // initialises. An object that is no com::Control skips this step.
    if (auto* hosted = dynamic_cast<com::Control*>(m_control.get())) {
        hosted->setClientSite(&m_site);
        hosted->initNew();
    }
    if (auto* w = qobject_cast<QWidget*>(m_control.get())) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    // The handler captures this screen, so the sink must not outlive it; the destructor deletes it
    // first.
    m_sink = new com::EventSink(m_control.get(), "OnComm", [this] { onComm(); });

    auto* heading = new QLabel(QStringLiteral("控制器编号  控制器名称"), this);
    m_picker = new tormic::MjPickerWidget(QStringLiteral("可用控制器："), QStringLiteral("选定控制器："), this);
    m_view = new QCheckBox(QStringLiteral("采集完后查看当前注册卡号"), this);
    m_view->setObjectName(QStringLiteral("chkView"));
    m_view->setChecked(true);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_progress = new tormic::MjProgressBar(this);
    m_progress->setObjectName(QStringLiteral("mjprogressbar"));
    m_progress->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_view);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_picker, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    m_picker->bind(m_ok, QStringLiteral("可用控制器选项为空！"), tormic::TwoListPicker::Sorted);
    for (const QString& entry : controllerEntriesInUse())
        m_picker->picker()->addSource(entry);
    m_picker->picker()->disable();

    // A port number the control cannot use (a missing ComPortId gives 0) is refused
    // with a COM error: the screen says so and stays usable.
    try {
        m_control->setProperty("CommPort",
            QVariant::fromValue(short(rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), 3))));
    } catch (const com::ComError& e) {
        tellControlError(e);
    }
    connect(m_ok, &QPushButton::clicked, this, &FrmGetcard::collect);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

FrmGetcard::~FrmGetcard()
{
    // The order matters: the sink goes before the control it listens to, and the control before
    // unused libraries are freed, since a living control still needs its library. m_site and the
    // table claim are members and last until after this body.
    delete m_sink;
    m_sink = nullptr;
    m_control.reset();
    com::freeUnusedLibraries();
}

void FrmGetcard::collect()
{
    m_total = 0;
    rt::EngineError error;
    // The whole table is emptied, including rows of controllers not chosen now. If that fails
    // nothing is read, so old and new rows are not mixed.
    if (!clearCardInfo(&error)) {
        rt::alert(QStringLiteral("注册卡号表未能清空：") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    QListWidget* chosen = m_picker->lstSelected;
    for (int i = 0; i < chosen->count(); ++i) {
        QListWidgetItem* item = chosen->item(i);
        CardListTransfer transfer(controllerOfEntry(item->text()));
        // Opens onComm for this controller. The transfer lives for one pass of the loop, so items
        // have to arrive while ReadAllRecord runs.
        m_transfer = &transfer;
        m_lerror = false;
        item->setSelected(true);
        m_cdoorid = controllerOfEntry(item->text());
        m_progress->lblTitle->setText(QStringLiteral("[") + m_cdoorid + QStringLiteral("]号控制器正在采集中..."));
        try {
            // The decimal number is rewritten as automation text: controller "0026" gives "&H1A",
            // which automationByte turns back into the byte 26.
            const QString slave = QStringLiteral("&H") + QString::number(m_cdoorid.toInt(), 16).toUpper();
            m_control->setProperty("Slave", QVariant::fromValue(uchar(automationByte(slave))));
            short result = 0;
            QMetaObject::invokeMethod(m_control.get(), "ReadAllRecord", Q_RETURN_ARG(short, result), Q_ARG(uchar, 2));
        } catch (const com::ComError&) {
            // A failed controller does not end the loop: the operator is told and the next one is
            // read. Rows it delivered before the failure stay in `cardinfo`, but its count is left
            // out of the total.
            m_lerror = true;
            rt::prompter().messageBox(QStringLiteral("与[") + m_cdoorid + QStringLiteral("]号控制器通讯失败！"),
                rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("通讯错误"));
        }
        // This adds the count the controller announced, not the number of rows inserted.
        if (!m_lerror)
            m_total += transfer.gInforNumbers;
        // Cleared before the transfer goes out of scope; an event that comes later finds null and
        // is ignored by onComm.
        m_transfer = nullptr;
        m_progress->Complete();
        item->setSelected(false);
    }
    if (m_view->isChecked()) {
        // The total decides between the list and the message, so a run in which the controllers
        // announced no cards opens no empty grid.
        if (m_total > 0)
            showRows();
        else
            rt::alert(QStringLiteral("机内没有注册卡号！"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
    } else {
        rt::alert(QStringLiteral("采集注册卡号完成！"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
    }
}

void FrmGetcard::onComm()
{
    // Events outside a read, or with another code, carry no card-list item for this screen and are
    // dropped.
    if (!m_transfer || m_control->property("CommEvent").toInt() != 3000)
        return;
    const QString infor = m_control->property("Infor").toString();
    switch (m_transfer->take(infor)) {
    case CardListTransfer::Item::Count:
        // The count comes before the records, so the bar can be given its range here. A controller
        // without cards does not reach this case and leaves the bar as it was.
        m_progress->setVisible(true);
        m_progress->ReSet(m_transfer->gInforNumbers);
        break;
    case CardListTransfer::Item::Record:
        m_progress->Update(m_transfer->gCardInfoNo - 1);
        break;
    case CardListTransfer::Item::Empty:
    // Neither moves the bar, and a bad item does not stop the read.
    case CardListTransfer::Item::Bad:
        break;
    }
}

void FrmGetcard::showRows()
{
    QDialog view(this);
    view.setObjectName(QStringLiteral("frmCardinfo"));
    view.setWindowTitle(QStringLiteral("cardinfo"));
    view.setModal(true);
    const QStringList& columns = cardInfoColumns();
    QStandardItemModel model(0, int(columns.size()));
    model.setHorizontalHeaderLabels(columns);
    for (const QVariantList& row : cardInfoRows()) {
        QList<QStandardItem*> items;
        for (const QVariant& value : row) {
            auto* item = new QStandardItem;
            // The value is set as a variant, which keeps its stored type where a text item would
            // turn it into a string. The model owns the items once they are appended.
            item->setData(value, Qt::DisplayRole);
            items << item;
        }
        model.appendRow(items);
    }
    // Two headings differ from the field names. Column 5 is stored as 门编号, but take fills it with
    // the controller's number. The positions are those of cardInfoColumns.
    model.setHeaderData(4, Qt::Horizontal, QStringLiteral("有效期限"));
    model.setHeaderData(5, Qt::Horizontal, QStringLiteral("控制器编号"));
    auto* grid = new QTableView(&view);
    grid->setObjectName(QStringLiteral("grdCardinfo"));
    grid->setModel(&model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(&view);
    layout->addWidget(grid);
    view.resize(900, 400);
    // Blocks until the view is closed, which keeps the model on the stack alive while the grid
    // shows it.
    view.exec();
}

void FrmGetcard::changeEvent(QEvent* event)
{
    // The event comes on losing activation as well; the second test limits the caption to gaining
    // it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showCaptionInStatusBar(this);
    QWidget::changeEvent(event);
}

} // namespace cards
