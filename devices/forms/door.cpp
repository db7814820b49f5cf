/*
 * Runs the screen on which controllers and doors are edited in two grids over one shared Registry.
 * Both models read their cells from the registry and write edits straight into it, so the grids
 * hold no copies; the door model only keeps a list of the doors its filter lets through. An
 * accepted controller edit raises a signal that brings the door grid back to its default filter.
 * create() must load the registry before build() makes the models. Confirming stores the held
 * changes and closes only when that succeeds, while cancelling closes without storing.
 */
#include "devices/forms/door.h"

#include "devices/forms/ipaddress.h"
#include "devices/paramtables.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace devices {

namespace {

const QString kCaption = QStringLiteral("設置可用門/控制器");

struct Choice {
    QString text;
    QString value;
};

// Pairs the text the operator sees with the code the registry holds. The order here is also the
// order in the drop-down list, and the first entry is what the list shows for an unknown code.
const QList<Choice>& typeChoices()
{
    static const QList<Choice> c{{QStringLiteral("兩門雙向"), QStringLiteral("F")},
                                 {QStringLiteral("四門單向"), QStringLiteral("A")}};
    return c;
}

const QList<Choice>& modeChoices()
{
    static const QList<Choice> c{{QStringLiteral("RS-485"), QStringLiteral("0")},
                                 {QStringLiteral("TCP/IP"), QStringLiteral("1")}};
    return c;
}

// Turns a stored code into its text, so "F" is shown as "兩門雙向". A code that is not in the list is
// shown as it stands, which keeps unexpected data visible.
QString choiceText(const QList<Choice>& choices, const QString& value)
{
    for (const Choice& c : choices) {
        if (c.value == value)
            return c.text;
    }
    return value;
}

// Cuts blanks at the end only, unlike trimmed(): "  ab  " becomes "  ab", so leading blanks that
// belong to a name survive.
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// A drop-down list that stores its value the moment one is chosen.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(const QList<Choice>& choices, const QString& name, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_choices(choices)
        , m_name(name)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(m_name);
        for (const Choice& c : m_choices)
            combo->addItem(c.text, c.value);
        // activated comes from the operator's choice and not from setCurrentIndex(), so filling
        // the editor does not commit anything. The value must be committed before the editor is
        // closed, because the view reads it from the combo box. The cast is needed since
        // createEditor() is const and the two signals are not.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<ChoiceDelegate*>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // findData() gives -1 for a code outside the list, and qMax() turns that into 0, so the
        // first entry is shown. If the editor is then committed, that entry's code replaces the
        // old one.
        combo->setCurrentIndex(qMax(0, combo->findData(index.data(Qt::EditRole))));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    QList<Choice> m_choices;
    QString m_name;
};

// A spin box whose arrows stay in its range and whose typed value, whatever it
// is, is brought into the range when the box is left.
class ClampSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Accepts any whole number, even one outside the range, so that it can be typed in full and
    // clamped by valueFromText() afterwards. An empty text or a lone minus sign counts as
    // unfinished input; other texts that do not parse as a number are refused.
    QValidator::State validate(QString& input, int&) const override
    {
        const QString t = input.trimmed();
        if (t.isEmpty() || t == QLatin1String("-"))
            return QValidator::Intermediate;
        bool ok = false;
        t.toLongLong(&ok);
        return ok ? QValidator::Acceptable : QValidator::Invalid;
    }
    // Clamps the typed number. With the range 1 to 255, "300" gives 255 and "0" gives 1. Parsing
    // in 64 bits lets a number too big for an int, such as 5000000000, still be clamped to 255.
    // Text that is no number leaves the current value.
    int valueFromText(const QString& text) const override
    {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? int(qBound(qint64(minimum()), v, qint64(maximum()))) : value();
    }
};

class PortDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new ClampSpinBox(parent);
        box->setObjectName(QStringLiteral("spnPort"));
        box->setRange(1, 255);
        box->setToolTip(QStringLiteral("輸入1─255的值"));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QSpinBox*>(editor);
        // Takes over text that is still pending in the box, so value() gives the clamped number
        // and not an earlier one.
        box->interpretText();
        model->setData(index, box->value(), Qt::EditRole);
    }
};

// Holds the one address dialog function shared by all door screens, set to FrmIpaddress::edit() on
// first use. It is returned by reference so that setAddressDialog() can replace it.
FrmDoor::AddressDialog& addressDialog()
{
    static FrmDoor::AddressDialog dialog = [](const QString& address, QWidget* parent) {
        return FrmIpaddress::edit(address, parent);
    };
    return dialog;
}

const QString kCardIssueButton = QStringLiteral("cmdSendCard");

} // namespace

// ---- controller grid ----

SetGridModel::SetGridModel(Registry& registry, QObject* parent)
    : QAbstractTableModel(parent)
    , m_registry(registry)
{
}

int SetGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below its cells, so a valid parent has to give 0.
    return parent.isValid() ? 0 : int(m_registry.controllers().size());
}

int SetGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SetGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ControllerRow& r = m_registry.controller(index.row());
    if (role == Qt::ToolTipRole && index.column() == ColPort)
        return QStringLiteral("輸入1─255的值");
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The edit role gives the stored code, which ChoiceDelegate looks up with findData(); the
    // display role gives the readable text. Returning the text for both would make that lookup
    // fail and show the first entry.
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case ColNumber:
        return r.number;
    case ColName:
        return rightTrimmed(r.name);
    case ColType:
        return edit ? r.type : choiceText(typeChoices(), r.type);
    case ColPort:
        return r.port;
    case ColMode:
        return edit ? r.mode : choiceText(modeChoices(), r.mode);
    case ColIp:
        return r.ip.trimmed();
    }
    return {};
}

QVariant SetGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{QStringLiteral("控制器編號"), QStringLiteral("控制器名稱"), QStringLiteral("設備類型"),
                                     QStringLiteral("通訊端口"),   QStringLiteral("通訊方式"),   QStringLiteral("IP地址")};
    return headers.value(section);
}

// The number and address columns are not editable in place. An address is changed through
// editAddress(), which calls setData() directly; setData() does not look at these flags.
Qt::ItemFlags SetGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColName || index.column() == ColType || index.column() == ColPort || index.column() == ColMode)
        f |= Qt::ItemIsEditable;
    return f;
}

// Passes the value to the registry setter of the column. When a setter refuses, nothing is
// signalled and the grid keeps showing the stored value. After a success the row is repainted
// first, and then one signal tells the screen what to do with the door grid.
bool SetGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int c = index.row();
    bool ok = true;
    switch (index.column()) {
    case ColName:
        m_registry.setControllerName(c, value.toString());
        break;
    case ColType:
        ok = m_registry.setControllerType(c, value.toString());
        break;
    case ColPort:
        m_registry.setControllerPort(c, value.toInt());
        break;
    case ColMode:
        ok = m_registry.setControllerMode(c, value.toString());
        break;
    case ColIp:
        ok = m_registry.setControllerIp(c, value.toString());
        break;
    default:
        return false;
    }
    if (!ok)
        return false;
    refreshRow(c);
    // A type choice has its own signal because build() answers it only by restoring the default
    // filter, whereas copied also repaints the controller's door rows.
    if (index.column() == ColType)
        Q_EMIT typeChosen(c);
    else
        Q_EMIT copied(c);
    return true;
}

void SetGridModel::refreshRow(int row)
{
    // Repaints the full row, since a registry setter may touch more than the edited cell.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// ---- door grid ----

DoorGridModel::DoorGridModel(Registry& registry, QObject* parent)
    : QAbstractTableModel(parent)
    , m_registry(registry)
{
    // Fills m_visible, so the model has its rows before a view is attached.
    setOnlyInUse(false);
}

// Rebuilds m_visible, which maps a grid row to a door index. If doors 0, 1 and 5 pass the filter,
// it holds {0, 1, 5} and grid row 2 shows door 5. The change must stay between the begin and end
// calls, or views would keep indexes to rows that are gone. A reset also drops a view's current
// cell, which is why the callers in FrmDoor select the first row afterwards.
void DoorGridModel::setOnlyInUse(bool onlyInUse)
{
    beginResetModel();
    m_onlyInUse = onlyInUse;
    m_visible.clear();
    for (int n = 0; n < m_registry.doors().size(); ++n) {
        if (m_registry.doorVisible(n, onlyInUse))
            m_visible << n;
    }
    endResetModel();
}

// A door index divided by kDoorsPerController, rounded down, is the row of its controller. The
// doors of controller c therefore run from c * kDoorsPerController to (c + 1) *
// kDoorsPerController - 1, and those hidden by the filter are passed over.
void DoorGridModel::refreshDoorsOf(int controller)
{
    for (int row = 0; row < m_visible.size(); ++row) {
        if (m_visible.at(row) / kDoorsPerController == controller)
            Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

int DoorGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int DoorGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DoorGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const DoorRow& d = m_registry.door(m_visible.at(index.row()));
    if (role == Qt::BackgroundRole) {
        // Neighbouring controllers' doors stand apart: even controllers light yellow.
        return d.controller.toInt() % 2 == 0 ? QColor(255, 255, 226) : QColor(Qt::white);
    }
    // Only the two flag columns answer with a check state. An empty answer for the others keeps
    // the view from drawing a box there; the text beside each box is fixed and does not change
    // with the flag.
    if (role == Qt::CheckStateRole) {
        if (index.column() == ColInUse)
            return d.inUse ? Qt::Checked : Qt::Unchecked;
        if (index.column() == ColAttendance)
            return d.attendance ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case ColNumber:
        return d.number;
    case ColName:
        return rightTrimmed(d.name);
    case ColController:
        return d.controller;
    case ColInUse:
        return QStringLiteral("使用");
    case ColAttendance:
        return QStringLiteral("參與");
    }
    return {};
}

QVariant DoorGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{QStringLiteral("門號"), QStringLiteral("門名稱"), QStringLiteral("控制器編號"),
                                     QStringLiteral("使用標記"), QStringLiteral("參與考勤")};
    return headers.value(section);
}

Qt::ItemFlags DoorGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColName)
        f |= Qt::ItemIsEditable;
    if (index.column() == ColInUse || index.column() == ColAttendance)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Names arrive with the edit role and ticks with the check state role; another pairing of column
// and role is refused. The grid row is first translated to a door index through m_visible. The
// filter is not applied again here, so a door whose in-use tick is cleared while only used doors
// are shown stays in the grid until the filter is next set.
bool DoorGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int n = m_visible.at(index.row());
    if (index.column() == ColName && role == Qt::EditRole) {
        m_registry.setDoorName(n, value.toString());
    } else if (index.column() == ColInUse && role == Qt::CheckStateRole) {
        // The registry may refuse the change. Returning before dataChanged leaves the tick as it
        // is stored.
        if (!m_registry.setDoorInUse(n, value.toInt() == Qt::Checked))
            return false;
    } else if (index.column() == ColAttendance && role == Qt::CheckStateRole) {
        m_registry.setDoorAttendance(n, value.toInt() == Qt::Checked);
    } else {
        return false;
    }
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

// ---- the screen ----

void FrmDoor::setAddressDialog(const AddressDialog& dialog)
{
    // An empty function turns address editing off, because editAddress() tests it before calling.
    addressDialog() = dialog;
}

// Builds the screen in a fixed order: constructor, load, build. The door model reads the registry
// as soon as it is made and the column widths are taken from the cell contents, so loading later
// would leave the door grid empty. On failure the form is deleted before the alert, which gives
// the card issue button back first; the error text lives in a local string and outlasts the form.
// On success the caller gets the form without it being shown.
FrmDoor* FrmDoor::create(QWidget* parent)
{
    auto* form = new FrmDoor(parent);
    QString error;
    if (!form->m_registry.load(&error)) {
        delete form;
        rt::alert(error, rt::MB_OK + rt::MB_ICONSTOP, kCaption);
        return nullptr;
    }
    form->build();
    return form;
}

FrmDoor::FrmDoor(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDoor"));
    setWindowTitle(kCaption);
    setModal(true);
    // No close box: the screen ends through its two buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    // Card issue waits while the controllers are being registered; the button
    // gets back, on closing, the state the operator's level gave it.
    if (QAction* button = tormic::oApp().oQuickToolBar()->button(kCardIssueButton)) {
        m_cardIssueWasEnabled = button->isEnabled();
        m_holdsCardIssueButton = true;
        tormic::oApp().oQuickToolBar()->setButtonEnabled(kCardIssueButton, false);
    }
}

// May be called more than once: the flag is cleared on the first call, so a later one cannot
// overwrite a button state set in the meantime. When the constructor found no such button, the
// flag was never set and nothing happens.
void FrmDoor::giveBackCardIssueButton()
{
    if (!m_holdsCardIssueButton)
        return;
    m_holdsCardIssueButton = false;
    tormic::oApp().oQuickToolBar()->setButtonEnabled(kCardIssueButton, m_cardIssueWasEnabled);
}

void FrmDoor::done(int result)
{
    // accept() and reject() both end in done(), so the button is given back for either result. The
    // destructor covers a form that is deleted without passing here, as create() does when loading
    // fails.
    giveBackCardIssueButton();
    QDialog::done(result);
}


FrmDoor::~FrmDoor()
{
    // An open cell commits when the screen goes; the registry must still be there.
    hide();
    giveBackCardIssueButton();
    // The grids are deleted by hand because m_registry is destroyed right after this body, before
    // QDialog deletes its remaining children. An open editor could otherwise write to a registry
    // that no longer exists. If build() never ran, both pointers are null and the deletes do
    // nothing.
    delete m_grdSet;
    delete m_grdDoor;
}

void FrmDoor::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("可用門/控制器列表"), this);
    heading->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(heading);

    auto* grids = new QHBoxLayout;
    m_setModel = new SetGridModel(m_registry, this);
    m_grdSet = new QTableView(this);
    m_grdSet->setObjectName(QStringLiteral("grdSet"));
    m_grdSet->setModel(m_setModel);
    // The view does not take ownership of a delegate, so each one gets the grid as its parent and
    // is deleted with it.
    m_grdSet->setItemDelegateForColumn(SetGridModel::ColType,
                                       new ChoiceDelegate(typeChoices(), QStringLiteral("cboType"), m_grdSet));
    m_grdSet->setItemDelegateForColumn(SetGridModel::ColMode,
                                       new ChoiceDelegate(modeChoices(), QStringLiteral("cboMode"), m_grdSet));
    m_grdSet->setItemDelegateForColumn(SetGridModel::ColPort, new PortDelegate(m_grdSet));
    // A double click on an address cell opens no editor in spite of these triggers, since flags()
    // does not mark that column editable. The click reaches editAddress() through the
    // doubleClicked signal.
    m_grdSet->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grdSet->verticalHeader()->hide();
    grids->addWidget(m_grdSet, 3);

    m_doorModel = new DoorGridModel(m_registry, this);
    m_grdDoor = new QTableView(this);
    m_grdDoor->setObjectName(QStringLiteral("grdDoor"));
    m_grdDoor->setModel(m_doorModel);
    m_grdDoor->verticalHeader()->hide();
    grids->addWidget(m_grdDoor, 2);
    layout->addLayout(grids);

    auto* bottom = new QHBoxLayout;
    m_chkOnlyUsed = new QCheckBox(QStringLiteral("只顯示已使用的門號"), this);
    m_chkOnlyUsed->setObjectName(QStringLiteral("chkOnlyUsed"));
    bottom->addWidget(m_chkOnlyUsed);
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("確認"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Push buttons in a QDialog react to Enter by default. Without these two calls, Enter pressed
    // in a grid could confirm or cancel the whole screen.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // Changing the filter resets the model and loses the current cell, so the first row is
    // selected again. With no matching door there is no cell to select.
    connect(m_chkOnlyUsed, &QCheckBox::toggled, this, [this](bool on) {
        m_doorModel->setOnlyInUse(on);
        if (m_doorModel->rowCount() > 0)
            m_grdDoor->setCurrentIndex(m_doorModel->index(0, 0));
    });
    connect(m_setModel, &SetGridModel::copied, this, [this](int c) {
        m_doorModel->refreshDoorsOf(c);
        returnToDefaultFilter();
    });
    connect(m_setModel, &SetGridModel::typeChosen, this, [this](int) { returnToDefaultFilter(); });
    connect(m_grdSet, &QTableView::doubleClicked, this, &FrmDoor::editAddress);
    connect(ok, &QPushButton::clicked, this, &FrmDoor::confirm);
    connect(cancel, &QPushButton::clicked, this, &FrmDoor::cancel);

    for (QTableView* grid : {m_grdSet, m_grdDoor}) {
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
        grid->resizeColumnsToContents();
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    // Room for a name of the full 18 bytes.
    const int nameWidth = m_grdSet->fontMetrics().horizontalAdvance(QString(9, QChar(0x9580))) + 12;
    m_grdSet->setColumnWidth(SetGridModel::ColName, nameWidth);
    m_grdDoor->setColumnWidth(DoorGridModel::ColName, nameWidth);
    if (m_setModel->rowCount() > 0)
        m_grdSet->setCurrentIndex(m_setModel->index(0, 0));
    if (m_doorModel->rowCount() > 0)
        m_grdDoor->setCurrentIndex(m_doorModel->index(0, 0));
    resize(1100, 600);
}

void FrmDoor::returnToDefaultFilter()
{
    // The tick is cleared and the door grid shows the default filter from its
    // first row; the controller grid keeps its place.
    const QSignalBlocker block(m_chkOnlyUsed);
    // Signals are blocked because the toggled handler would apply the filter as well, and the grid
    // would be reset twice. The filter is set directly below in any case: a box that was already
    // clear sends no signal, yet the registry may have changed which doors are visible.
    m_chkOnlyUsed->setChecked(false);
    m_doorModel->setOnlyInUse(false);
    if (m_doorModel->rowCount() > 0)
        m_grdDoor->setCurrentIndex(m_doorModel->index(0, 0));
}

// Receives double clicks from every column of the controller grid and acts on the address column
// only. The dialog gets the address without its surrounding blanks and returns the new one.
void FrmDoor::editAddress(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != SetGridModel::ColIp || !addressDialog())
        return;
    const QString current = m_registry.controller(index.row()).ip.trimmed();
    const QString address = addressDialog()(current, this);
    // Going through setData() gives the same repaint and signal as an edit in the grid. An
    // unchanged address is passed on too, so the door grid returns to its default filter if the
    // registry accepts it.
    m_setModel->setData(index, address, Qt::EditRole);
}

void FrmDoor::confirm()
{
    rt::EngineError error;
    if (!m_registry.store(&error)) {
        // Nothing was written; the held changes stay on the screen.
        rt::alert(error.text, rt::MB_OK + rt::MB_ICONSTOP, kCaption);
        return;
    }
    // Set before accept(), so that closeEvent() lets through a close event caused by it; cancel()
    // does the same before reject().
    m_closing = true;
    accept();
}

void FrmDoor::cancel()
{
    m_closing = true;
    reject();
}

// Refuses a close request from elsewhere, such as the window manager, until one of the two buttons
// has set m_closing.
void FrmDoor::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// QDialog's own handler would answer Esc with reject() and so bypass cancel(). Other keys keep
// their usual effect.
void FrmDoor::keyPressEvent(QKeyEvent* event)
{
    // Esc does not end the screen; only its buttons do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace devices
