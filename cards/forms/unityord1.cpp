/*
 * Registers additional doors for existing orders chosen from a list. The grid shows the door
 * template with a tick box and a group box per row, and a change in either is written to the
 * template at once. That is why confirm never reads the grid: it collects the chosen orders and
 * hands them to runSupplement. The orders come in through sortBy or search, which both end in
 * showOrders.
 */
#include "cards/forms/unityord1.h"
#include "cards/forms/sortoptions.h"

#include "devices/exchange.h"
#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cards {

namespace {

// Edits of the grid go straight into the template row of the door.
void reportTemplateEdit(bool stored, const rt::EngineError& error)
{
    // Silent on success, because this runs after every single tick or group change.
    if (!stored)
        rt::alert(QStringLiteral("保存失敗﹗\n") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
}

} // namespace

FrmUnityord1::FrmUnityord1(int baudRate, QWidget* parent)
    : QDialog(parent)
    , m_baudRate(baudRate)
{
    setObjectName(QStringLiteral("frmUnityord1"));
    setWindowTitle(QStringLiteral("补充注册"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    devices::DeviceScreenValues values;
    values.open(baudRate); // hands the communication password over

    m_ok = new QPushButton(QStringLiteral("確定(&A)"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_orders = new tormic::MjPickerWidget(QStringLiteral("可選人員名單﹕"), QStringLiteral("選定人員名單﹕"), this);

    QHBoxLayout* sortBox = sortOptionsRow(
        this, [this](const QString& field) { sortBy(field); }, [this] { search(); });

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("grdTemplate"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("下載標記"), QStringLiteral("門號"),
        QStringLiteral("控制器編號"), QStringLiteral("應用群組") });
    // Blocks typing into the text cells only; the tick and group boxes are cell widgets and still
    // react.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    loadTemplate();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_orders);
    layout->addLayout(sortBox);
    layout->addWidget(new QLabel(QStringLiteral("補充權限設置"), this));
    layout->addWidget(m_grid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(m_ok, &QPushButton::clicked, this, &FrmUnityord1::confirm);
    // Cancelling only closes the dialog. Template edits made in the grid were stored when they
    // were made and are not taken back.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    sortBy(m_sortField);
    // The picker gets the real confirm button here, as there is only one chosen list to depend on.
    m_orders->bind(m_ok, QStringLiteral("可選人員名單為空﹗"), tormic::TwoListPicker::InsertionOrder);
    m_orders->picker()->disable();
}

void FrmUnityord1::loadTemplate()
{
    const QList<TemplateRow> rows = templateRows();
    m_grid->setRowCount(int(rows.size()));
    QStringList groups;
    // Builds the two-digit names 00 to 15; g = 7 gives 07. The zero padding matters because the
    // stored group is looked up among these texts.
    for (int g = 0; g < 16; ++g)
        groups << QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
    for (int r = 0; r < rows.size(); ++r) {
        const TemplateRow& row = rows.at(r);
        auto* tick = new QCheckBox(QStringLiteral("下載"), m_grid);
        tick->setObjectName(QStringLiteral("chkSend%1").arg(r));
        // Set before the signal is connected, so that loading the grid does not write the same
        // value back to the template.
        tick->setChecked(row.sent);
        // The door is captured by value because row refers to a list that ends with this method,
        // while the handler lives as long as the tick box.
        connect(tick, &QCheckBox::toggled, this,
            [door = row.door](bool on) {
                rt::EngineError error;
                // The error is passed by reference, so the report sees what the first argument's
                // call has put into it, in whatever order the arguments are evaluated.
                reportTemplateEdit(setTemplateSent(door, on, &error), error);
            });
        m_grid->setCellWidget(r, 0, tick);
        m_grid->setItem(r, 1, new QTableWidgetItem(row.door));
        m_grid->setItem(r, 2, new QTableWidgetItem(row.controller));
        auto* group = new QComboBox(m_grid);
        group->setObjectName(QStringLiteral("cboGroup%1").arg(r));
        group->addItems(groups);
        // Surrounding blanks are ignored, so "07 " selects index 7. A text outside 00 to 15 gives
        // -1, which qMax raises to 0, and the box shows 00. The handler is connected afterwards,
        // so this display alone stores nothing.
        group->setCurrentIndex(qMax(0, int(groups.indexOf(row.group.trimmed()))));
        connect(group, &QComboBox::currentTextChanged, this,
            [door = row.door](const QString& g) {
                rt::EngineError error;
                reportTemplateEdit(setTemplateGroup(door, g, &error), error);
            });
        m_grid->setCellWidget(r, 3, group);
    }
}

// Keeps the field for search and confirm, which both query the orders again with it.
void FrmUnityord1::sortBy(const QString& field)
{
    m_sortField = field;
    showOrders(supplementOrders(field));
}

void FrmUnityord1::search()
{
    searchRows<SupplementOrder>(
        this, supplementOrderFields(),
        [this](const QString& where, const QVariantList& binds) { return supplementOrders(m_sortField, where, binds); },
        [this](const QList<SupplementOrder>& found) { showOrders(found); });
}

void FrmUnityord1::showOrders(const QList<SupplementOrder>& orders)
{
    // Only the order number is kept with the item; confirm uses it to fetch the full order again.
    offerRows(m_orders, orders, [](const SupplementOrder& o) {
        auto* item = new QListWidgetItem(supplementItem(o));
        item->setData(Qt::UserRole, QVariant::fromValue(o.number));
        return item;
    });
    // Nothing is chosen right after a reload, and the constructor's first call comes before the
    // picker is bound to the button.
    m_ok->setEnabled(false);
}

void FrmUnityord1::confirm()
{
    if (rt::prompter().messageBox(QStringLiteral("確實要用補充權限模板為選定人員註冊嗎﹖"),
            rt::MB_YESNO | rt::MB_ICONQUESTION, QStringLiteral("Orbent Access Control System"))
        != rt::ID_YES)
        return;
    if (m_orders->lstSelected->count() == 0)
        return;
    QList<SupplementOrder> chosen;
    // Queried without a search condition, so orders picked from a search result are found as well,
    // with their current data.
    const QList<SupplementOrder> all = supplementOrders(m_sortField);
    // The outer loop runs over the chosen rows, so the orders are processed in the order of the
    // chosen list and not in that of the query.
    for (int i = 0; i < m_orders->lstSelected->count(); ++i) {
        const QString number = m_orders->lstSelected->item(i)->data(Qt::UserRole).toString();
        for (const SupplementOrder& o : all)
            if (o.number == number)
                chosen << o;
    }
    // The index counts entries of chosen but is used as a row of the list; the two agree as long
    // as each number matches exactly one order.
    auto mark = [this](int i, bool on) { m_orders->lstSelected->item(i)->setSelected(on); };
    const RunOutcome outcome = runSupplement(
        chosen, m_baudRate, batchCardPin(), [&](int i) { mark(i, true); }, [&](int i) { mark(i, false); });
    // Checked before the completion message and accept, so the operator can tick a door and
    // confirm again with the same orders.
    if (outcome.nothingTicked)
        return; // the dialog stays open
    // A refused write was reported with its person and door; no completion then.
    if (!outcome.storeFailed)
        rt::prompter().messageBox(
            QStringLiteral("補充註冊完成﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    accept();
}

} // namespace cards
