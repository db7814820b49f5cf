/*
 * Drives the form that registers and cancels a person's card at the doors. The order and its door
 * lines live in m_editor; RefreshForm() and fillGrid() copy them into the controls, and the
 * controls' signals write changes back unless m_filling is set. Init() must run before use, as it
 * loads the choices, the order numbers, the card PIN and the baud rate. The register and cancel
 * buttons build a Registrar on the editor and end in afterOperation(), while navigation goes
 * through m_numbers and showOrderAt().
 */
#include "cards/forms/ordentry.h"

#include "cards/forms/custadd.h"
#include "cards/forms/doorpicker.h"
#include "cards/forms/intakescreen.h"
#include "cards/forms/unityord.h"
#include "cards/forms/unityord1.h"
#include "cards/supplement.h"
#include "cards/registration.h"
#include "devices/exchange.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/mjifcombo.h"
#include "shell/menudef.h"
#include "shell/operators.h"
#include "shell/personnel.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cards {

namespace {

const QString kRequired = QStringLiteral("所有的發卡過程都必須具有用戶姓名､卡號和門號。");
// Stands for no validity date, since a QDateEdit always holds one. It is the minimum of the box,
// which then shows its blank special text, and it becomes a null QDate when written to the order.
const QDate kNoDate(1900, 1, 1);

QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QPushButton* button(QWidget* parent, const QString& caption, QChar key, const char* name)
{
    // The key is appended as a mnemonic: 單條註冊 with S gives 單條註冊(&S), which Alt+S triggers.
    auto* b = new QPushButton(caption + QStringLiteral("(&") + key + QLatin1Char(')'), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The quick toolbar's buttons this screen holds off, as the operator's level grants them.
void setQuickButtons(bool restore)
{
    tormic::MjQuickToolBar* quick = tormic::oApp().oQuickToolBar();
    if (!quick)
        return;
    // Both start as off, so a level without a grant list leaves the buttons disabled even on
    // restore.
    bool timeZone = false;
    bool sendCard = false;
    if (restore) {
        if (const auto granted = shell::quickButtonsForLevel(tormic::oApp().getuserlevel())) {
            // The position in the grant list counts: entry 0 goes to cmdTimeZone and entry 3 to
            // cmdSendCard, the same entry that levelGrantsCardIssue() reads.
            timeZone = (*granted)[0];
            sendCard = (*granted)[3];
        }
    }
    quick->setButtonEnabled(QStringLiteral("cmdTimeZone"), timeZone);
    quick->setButtonEnabled(QStringLiteral("cmdSendCard"), sendCard);
}

// Gives an empty name when no operator id is set or findOperator() does not find it, so a new
// order can be started all the same.
QString issuerName()
{
    const QString id = tormic::oApp().GetEmployeeID();
    if (id.isEmpty())
        return QString();
    shell::OperatorInfo info;
    return shell::findOperator(id, &info) ? info.name.trimmed() : QString();
}

} // namespace

FrmOrderentry::FrmOrderentry(QWidget* parent) : OrderEntry(parent)
{
    setObjectName(QStringLiteral("frmorderentry"));
    setWindowTitle(QStringLiteral("註冊/註銷"));
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    // The door picker, the person form and the two registration dialogs are reached through
    // function members. Their callers test that a member is set before calling it, so another
    // function can be put in its place.
    m_pickDoor = [](QWidget* p) { return FrmTimlimit::pick(p); };
    m_addPerson = [](const QString& number, QWidget* p) { return FrmCustadd::add(number, p); };
    m_openBatch = [](const QDate& validity, int baudRate, QWidget* p) {
        FrmUnityord dialog(validity, baudRate, p);
        dialog.exec();
    };
    m_openSupplement = [](int baudRate, QWidget* p) {
        FrmUnityord1 dialog(baudRate, p);
        dialog.exec();
    };
    buildControls();
}

FrmOrderentry::~FrmOrderentry()
{
    // Repeats part of Destroy() for a form deleted without it; both steps do nothing when they
    // were already done.
    qApp->removeEventFilter(this);
    removePad();
}

QString FrmOrderentry::hiddenModeCode()
{
    const QString code = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("HiddenCode"), 7).trimmed();
    return code.isEmpty() ? QStringLiteral("tuk4692") : code;
}

void FrmOrderentry::buildControls()
{
    auto* fields = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    m_person = new tormic::MjIfCombo(this);
    m_person->setObjectName(QStringLiteral("cboCustomer_ID"));
    m_person->setEditable(true);
    m_person->llimittolist = false;
    m_person->setRequery([this] { fillPersonList(); });
    m_person->installEventFilter(this);
    m_name = readOnlyBox(this, "txtCustomerName");
    m_staffNo = readOnlyBox(this, "txtCustomerGH");
    m_title = readOnlyBox(this, "Text2");
    m_department = readOnlyBox(this, "Text3");
    m_card = new QComboBox(this);
    m_card->setObjectName(QStringLiteral("cboCard_ID"));
    m_card->setEditable(false);
    m_cardSeq = readOnlyBox(this, "Text4");
    m_validity = new QDateEdit(this);
    m_validity->setObjectName(QStringLiteral("txtYouXiao"));
    m_validity->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_validity->setCalendarPopup(true);
    m_validity->setMinimumDate(kNoDate);
    m_validity->setSpecialValueText(QStringLiteral(" "));
    m_issuer = readOnlyBox(this, "txtEmployee_ID");
    m_orderNo = readOnlyBox(this, "txtOrder_ID");
    m_issued = readOnlyBox(this, "txtDateTime");
    m_state = readOnlyBox(this, "Text1");
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("edtMemo"));

    int r = 0;
    fields->addWidget(label(QStringLiteral("字第")), r, 0);
    fields->addWidget(m_orderNo, r, 1);
    fields->addWidget(label(QStringLiteral("號")), r, 2);
    fields->addWidget(label(QStringLiteral("狀態﹕")), r, 3);
    // The increment sits on the last widget of a row, so the widgets before it share the same r.
    fields->addWidget(m_state, r++, 4);
    fields->addWidget(label(QStringLiteral("用戶編號")), r, 0);
    fields->addWidget(m_person, r, 1);
    fields->addWidget(label(QStringLiteral("用戶姓名")), r, 3);
    fields->addWidget(m_name, r++, 4);
    fields->addWidget(label(QStringLiteral("用戶工號")), r, 0);
    fields->addWidget(m_staffNo, r, 1);
    fields->addWidget(label(QStringLiteral("目前職稱")), r, 3);
    fields->addWidget(m_title, r++, 4);
    fields->addWidget(label(QStringLiteral("部門名稱")), r, 0);
    fields->addWidget(m_department, r, 1);
    fields->addWidget(label(QStringLiteral("IC卡號")), r, 3);
    fields->addWidget(m_card, r++, 4);
    fields->addWidget(label(QStringLiteral("IC卡序號")), r, 0);
    fields->addWidget(m_cardSeq, r, 1);
    fields->addWidget(label(QStringLiteral("有效期限﹕")), r, 3);
    fields->addWidget(m_validity, r++, 4);
    fields->addWidget(label(QStringLiteral("發卡人﹕")), r, 0);
    fields->addWidget(m_issuer, r, 1);
    fields->addWidget(label(QStringLiteral("發卡時間﹕")), r, 3);
    fields->addWidget(m_issued, r++, 4);
    fields->addWidget(m_memo, r++, 0, 1, 5);

    m_grid = new QTableWidget(0, 6, this);
    m_grid->setObjectName(QStringLiteral("grdLineItems"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("註冊"), QStringLiteral("門號"), QStringLiteral("控制器編號"),
                                        QStringLiteral("應用群組"), QStringLiteral("通訊端口"), QStringLiteral("IP地址") });
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->viewport()->setCursor(
        tormic::cursorFromFile(rt::progPath(QStringLiteral("bitmaps/h_point.cur")), m_grid->viewport()->cursor()));
    m_hint = new QLabel(QStringLiteral("提示：在栅格内右击鼠标可获得快捷菜单"), this);
    m_hint->setObjectName(QStringLiteral("lblHint"));

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("mnuGrid"));
    const QStringList items { QStringLiteral("增加"), QStringLiteral("刪除"), QStringLiteral("複製"), QStringLiteral("貼上") };
    // The captured i is turned into the item number of GridPop(): entry 0, 增加, calls GridPop(1)
    // and entry 3, 貼上, calls GridPop(4). The order of the texts must therefore match the switch
    // there.
    for (int i = 0; i < items.size(); ++i)
        connect(m_gridMenu->addAction(items.at(i)), &QAction::triggered, this, [this, i] { GridPop(i + 1); });

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        // Changes made while the grid is being filled are ignored, and so is a move between two
        // cells of the same row.
        if (!m_filling && row >= 0 && row != previousRow)
            selectLine(row);
    });
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Needed although the signal above selects lines too: a click on the row that is already
        // current does not change the row, yet RefreshForm() may have cleared m_selectedDoor in
        // the meantime.
        selectLine(row);
        showGridMenu(QCursor::pos());
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showGridMenu(m_grid->viewport()->mapToGlobal(at)); });

    m_singleRegister = button(this, QStringLiteral("單條註冊"), u'S', "cmdSingleRegister");
    m_register = button(this, QStringLiteral("全部註冊"), u'R', "cmdRegister");
    m_moveoff = button(this, QStringLiteral("全部註銷"), u'M', "cmdMoveoff");
    m_singleMoveoff = button(this, QStringLiteral("單條註銷"), u'O', "cmdSingleMoveoff");
    m_logical = button(this, QStringLiteral("邏輯註銷"), u'L', "Command1");
    m_logical->setVisible(false);
    m_batch = button(this, QStringLiteral("統一註冊"), u'U', "Command2");
    m_supplement = button(this, QStringLiteral("補充註冊"), u'B', "Command3");

    // A Registrar is built at each click, so it gets the baud rate and PIN that hold then; Init()
    // sets them only after this method has run.
    auto registrar = [this] { return Registrar(m_editor, m_baudRate, initmima); };
    connect(m_singleRegister, &QPushButton::clicked, this, [this, registrar] {
        registrar().registerLine(selectedDoor());
        afterOperation();
    });
    connect(m_register, &QPushButton::clicked, this, [this, registrar] {
        registrar().registerAll();
        afterOperation();
    });
    connect(m_moveoff, &QPushButton::clicked, this, [this, registrar] {
        registrar().cancelAll();
        afterOperation();
    });
    connect(m_singleMoveoff, &QPushButton::clicked, this, [this, registrar] {
        registrar().cancelLine(selectedDoor());
        afterOperation();
    });
    connect(m_logical, &QPushButton::clicked, this, [this, registrar] {
        registrar().logicalCancel(selectedDoor());
        afterOperation();
    });

    connect(m_person, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        const QString id = m_person->itemData(index).toString();
        // The list entry shows number, name and job number together. Its data is the number alone,
        // which replaces the text in the box and goes to the editor.
        m_person->setEditText(id);
        if (m_editor.chooseCustomer(id))
            RefreshCustomerInfo();
    });
    connect(m_card, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        m_editor.chooseCard(m_card->itemData(index).toString());
        // Read back from the order, because choosing a card changes the order and not this box.
        m_cardSeq->setText(m_editor.order().cardSeq);
    });
    connect(m_validity, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Without the m_filling test, merely showing an order would count as an edit and write to
        // it.
        if (!m_filling && m_editor.hasOrder())
            m_editor.order().validity = d == kNoDate ? QDate() : d;
    });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling && m_editor.hasOrder())
            m_editor.order().memo = m_memo->toPlainText();
    });

    connect(m_batch, &QPushButton::clicked, this, &FrmOrderentry::batchRegistration);
    connect(m_supplement, &QPushButton::clicked, this, &FrmOrderentry::supplementRegistration);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { m_singleRegister, m_register, m_moveoff, m_singleMoveoff, m_logical, m_batch, m_supplement })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* gridColumn = new QVBoxLayout;
    auto* caption = new QHBoxLayout;
    caption->addWidget(label(QStringLiteral("通行權限﹕")));
    caption->addWidget(label(QStringLiteral("權限設置")));
    caption->addStretch();
    caption->addWidget(m_hint);
    gridColumn->addLayout(caption);
    gridColumn->addWidget(m_grid);
    auto* lower = new QHBoxLayout;
    lower->addLayout(gridColumn, 1);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(lower, 1);
}

bool FrmOrderentry::Init()
{
    setQuickButtons(false);
    // Remembered so that restoreQuickButtons() gives the buttons back once, and only if they were
    // taken here.
    m_quickHeld = true;
    aErrorMsg[1] = kRequired;
    m_hiddenCode = hiddenModeCode();
    // The card list is filled before an order is shown, because RefreshForm() looks the order's
    // card up in it and would find nothing in an empty list.
    fillCardList();
    fillPersonList();
    reloadNumbers();
    showOrderAt(m_numbers.isEmpty() ? -1 : 0);
    initmima = configuredCardPin();
    devices::DeviceScreenValues values;
    values.open();
    m_baudRate = values.gnBaudRate;
    // Set on the application, so key presses are seen whichever control has the focus. Destroy()
    // or the destructor takes it off.
    qApp->installEventFilter(this);
    return OrderEntry::Init();
}

void FrmOrderentry::Destroy()
{
    OrderEntry::Destroy();
    restoreQuickButtons();
    m_editor.restore(); // pending line edits are dropped
    removePad();
    qApp->removeEventFilter(this);
}

void FrmOrderentry::restoreQuickButtons()
{
    if (!m_quickHeld)
        return;
    // Cleared at once, so a second call changes nothing.
    m_quickHeld = false;
    setQuickButtons(true);
}

void FrmOrderentry::reloadNumbers()
{
    m_numbers = OrderEditor::orderNumbers();
}

void FrmOrderentry::fillPersonList()
{
    // The old value is put back at the end instead of false, so a call from inside another fill
    // does not lift that fill's guard too early.
    const bool filling = m_filling;
    m_filling = true;
    // Clearing the list and the index also clears the edit text, so the typed number is set aside
    // and put back.
    const QString typed = m_person->currentText();
    m_person->clear();
    // The user number is stored as item data, which lets leavePersonList() find a typed number
    // without taking the shown text apart.
    for (const shell::PersonChoice& p : shell::personChoices())
        m_person->addItem(p.userId + QLatin1Char(' ') + p.name.trimmed() + QLatin1Char(' ') + p.jobNumber.trimmed(),
                          p.userId);
    m_person->setCurrentIndex(-1);
    m_person->setEditText(typed);
    m_filling = filling;
}

void FrmOrderentry::fillCardList()
{
    const bool filling = m_filling;
    m_filling = true;
    m_card->clear();
    // The card number is kept as item data: card 0000012345 with sequence 17 is shown as both
    // joined by a space, while RefreshForm() searches for 0000012345 alone.
    for (const CardChoice& c : cardChoices())
        m_card->addItem(c.cardNo + QLatin1Char(' ') + c.seq, c.cardNo);
    m_filling = filling;
}

void FrmOrderentry::showOrderAt(int index)
{
    m_index = index;
    // An index outside the list, such as the -1 that callers pass when there are no orders, clears
    // the editor, and the form is then refreshed without an order.
    if (index >= 0 && index < m_numbers.size())
        m_editor.load(m_numbers.at(index));
    else
        m_editor.clear();
    RefreshForm();
}

void FrmOrderentry::RefreshForm()
{
    // Setting the boxes fires their change signals; the flag keeps those from writing back into
    // the order while it is only half shown.
    m_filling = true;
    const Order& o = m_editor.order();
    const bool hasOrder = m_editor.hasOrder();
    // A new order may be edited and dropped freely. A stored one may be changed or deleted only in
    // the state kStateCancelled, and without an order both rights are off.
    if (m_editor.isNew()) {
        lAllowEdits = true;
        lAllowDelete = true;
    } else if (hasOrder) {
        lAllowEdits = o.state.trimmed() == kStateCancelled;
        lAllowDelete = lAllowEdits;
    } else {
        lAllowEdits = false;
        lAllowDelete = false;
    }
    m_person->setEditText(o.customer);
    m_name->setText(o.name);
    m_staffNo->setText(o.staffNo);
    m_title->setText(o.title);
    m_department->setText(o.department);
    // A card that is not in the list gives -1, which leaves the box without a selection.
    m_card->setCurrentIndex(m_card->findData(o.cardNo));
    m_cardSeq->setText(o.cardSeq);
    m_validity->setDate(o.validity.isValid() ? o.validity : kNoDate);
    m_issuer->setText(o.issuer);
    m_orderNo->setText(o.number);
    m_issued->setText(o.issued.isValid() ? o.issued.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString());
    m_state->setText(o.state);
    m_memo->setPlainText(o.memo);

    // The person can be chosen for a new order or when no orders exist. Batch and supplement
    // registration are open in exactly the other cases, so they need a stored order number and no
    // new order in progress.
    const bool personEditable = m_editor.isNew() || m_numbers.isEmpty();
    m_person->setEnabled(personEditable);
    m_card->setEnabled(lAllowEdits);
    m_validity->setEnabled(lAllowEdits);
    m_memo->setEnabled(lAllowEdits);
    // The chosen door belonged to the lines shown before, so it is dropped and the single-line
    // buttons stay off until selectLine() runs again.
    m_selectedDoor.clear();
    m_singleRegister->setEnabled(false);
    m_singleMoveoff->setEnabled(false);
    m_logical->setEnabled(false);
    m_batch->setEnabled(!personEditable);
    m_supplement->setEnabled(!personEditable);
    m_grid->setEnabled(true);
    m_hint->setVisible(true);
    // Released before fillGrid(), which raises and clears the flag for itself.
    m_filling = false;
    fillGrid();
}

void FrmOrderentry::fillGrid()
{
    // Grid row r shows line r of the editor. selectLine() and GridRemoveItem() use the row as line
    // index, so the grid must not be sorted or filtered on its own.
    m_filling = true;
    const QList<DoorLine>& lines = m_editor.lines();
    m_grid->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const DoorLine& l = lines.at(r);
        const QStringList cells { l.registered ? QStringLiteral("√") : QString(), l.door, l.controller, l.group,
                                  QString::number(l.port), l.ip.trimmed() };
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    m_filling = false;
}

void FrmOrderentry::selectLine(int row)
{
    // A row without a line behind it is ignored and the previous choice stays.
    if (row < 0 || row >= m_editor.lines().size())
        return;
    const DoorLine& l = m_editor.lines().at(row);
    m_selectedDoor = l.door;
    // A line offers either registration or cancelling, depending on its registered flag.
    m_singleRegister->setEnabled(!l.registered);
    m_singleMoveoff->setEnabled(l.registered);
    m_logical->setEnabled(l.registered);
}

void FrmOrderentry::afterOperation()
{
    reloadNumbers();
    // The number list has just been read again, so the position of the order may have shifted and
    // is found anew by its number. A new order has no place in the list yet and leaves m_index as
    // it was.
    if (!m_editor.isNew() && m_editor.hasOrder())
        m_index = int(m_numbers.indexOf(m_editor.order().number));
    RefreshForm();
}

void FrmOrderentry::batchRegistration()
{
    QList<TemplateRow> rows;
    // The values are matched to the fields of TemplateRow by position, so a change of field order
    // there has to be repeated here.
    for (const DoorLine& l : m_editor.lines())
        rows << TemplateRow { l.door, l.controller, l.group, l.zoneName, l.regString, l.port, l.type, l.mode, l.ip };
    // The dialog is not handed the lines, only validity and speed, so the template must be filled
    // before it opens; when that fails it is not opened.
    if (!fillTemplate(rows)) {
        rt::alert(QStringLiteral("保存失敗﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return;
    }
    if (m_openBatch)
        m_openBatch(m_editor.order().validity, m_baudRate, this);
    // Reads the numbers again, so orders stored in the meantime are in the list, and shows the
    // first.
    first();
}

// Works as batchRegistration() does, but the template is filled without the lines of this order
// and the dialog gets no validity date.
void FrmOrderentry::supplementRegistration()
{
    if (!fillSupplementTemplate()) {
        rt::alert(QStringLiteral("保存失敗﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
        return;
    }
    if (m_openSupplement)
        m_openSupplement(m_baudRate, this);
    first();
}

// Shows again only what depends on the person, so the card, the validity date and the grid stay
// untouched. The memo is set under the guard because its change signal writes to the order; the
// other boxes here have no such handler.
void FrmOrderentry::RefreshCustomerInfo()
{
    const Order& o = m_editor.order();
    m_name->setText(o.name);
    m_staffNo->setText(o.staffNo);
    m_title->setText(o.title);
    m_department->setText(o.department);
    m_filling = true;
    m_memo->setPlainText(o.memo);
    m_filling = false;
}

bool FrmOrderentry::Save()
{
    // Having nothing to save counts as success.
    if (!m_editor.hasOrder())
        return true;
    // Asked before save(), so that a failure is reported as the operation that was attempted.
    const bool wasNew = m_editor.isNew();
    rt::EngineError error;
    if (!m_editor.save(&error)) {
        Error(error, wasNew ? QStringLiteral("insert") : QStringLiteral("update"));
        return false;
    }
    afterOperation();
    return true;
}

bool FrmOrderentry::addnew()
{
    // The order exists only in the editor until Save(). m_index is not changed, so the form can
    // later return to the place it had in the list.
    m_editor.startNew(issuerName(), rt::clock().now());
    RefreshForm();
    return true;
}

void FrmOrderentry::restore()
{
    m_editor.restore();
    if (!m_editor.hasOrder()) {
        reloadNumbers();
        // The old position is kept within the list: with 5 orders an m_index of 7 becomes 4, and
        // -1 becomes 0.
        showOrderAt(m_numbers.isEmpty() ? -1 : qBound(0, m_index, int(m_numbers.size()) - 1));
        return;
    }
    RefreshForm();
}

bool FrmOrderentry::deleteRecord()
{
    if (!lAllowDelete || !m_editor.hasOrder())
        return false;
    // A new order needs no call to removeOrder(): clearing the editor is enough, and restore()
    // then brings the form up to date.
    if (m_editor.isNew()) {
        m_editor.clear();
        restore();
        return true;
    }
    // A single registered line blocks the deletion; it has to be cancelled at its door first.
    for (const DoorLine& l : m_editor.lines())
        if (l.registered)
            return false;
    rt::EngineError error;
    if (!OrderEditor::removeOrder(m_editor.order().number, &error)) {
        Error(error, QStringLiteral("delete"));
        return false;
    }
    reloadNumbers();
    // The same index now holds the order that followed the deleted one. If the last of 3 was
    // deleted, index 2 is bound to 1, the new last.
    showOrderAt(m_numbers.isEmpty() ? -1 : qBound(0, m_index, int(m_numbers.size()) - 1));
    return true;
}

void FrmOrderentry::first()
{
    reloadNumbers();
    showOrderAt(m_numbers.isEmpty() ? -1 : 0);
}

// Moves within the numbers as last read, as next() does, while first() and last() read them again;
// at the end of the list nothing happens.
void FrmOrderentry::prior()
{
    if (m_index > 0)
        showOrderAt(m_index - 1);
}

void FrmOrderentry::next()
{
    if (m_index + 1 < m_numbers.size())
        showOrderAt(m_index + 1);
}

void FrmOrderentry::last()
{
    reloadNumbers();
    // An empty list gives -1, which shows the form without an order.
    showOrderAt(int(m_numbers.size()) - 1);
}

void FrmOrderentry::GridPop(int item)
{
    switch (item) {
    case 1: GridAddItem(); break;
    case 2: GridRemoveItem(); break;
    case 3: GridCopyItem(); break;
    case 4: GridPasteItem(); break;
    default: break;
    }
}

void FrmOrderentry::GridAddItem()
{
    if (!m_editor.hasOrder())
        return;
    const QString picked = m_pickDoor ? m_pickDoor(this) : QString();
    // An empty result means that no door was chosen, and the lines stay as they are.
    if (picked.isEmpty())
        return;
    switch (m_editor.addLine(picked)) {
    case OrderEditor::AddResult::Duplicate:
        fillGrid();
        rt::prompter().messageBox(QStringLiteral("門號不能重複選擇﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
                                  QStringLiteral("信息"));
        return;
    case OrderEditor::AddResult::Added:
        fillGrid();
        // With four lines after the addition the last is row 3. A change of current row also runs
        // selectLine(), which sets the single-line buttons.
        m_grid->setCurrentCell(int(m_editor.lines().size()) - 1, 0);
        m_grid->setFocus();
        return;
    case OrderEditor::AddResult::Nothing:
        return;
    }
}

void FrmOrderentry::GridRemoveItem()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_editor.lines().size())
        return;
    if (rt::prompter().messageBox(QStringLiteral("您是否要刪除這一行條款﹖"), rt::MB_YESNO | rt::MB_ICONQUESTION,
                                  QStringLiteral("刪除警告"))
        != rt::ID_YES)
        return;
    // A refusal by the editor is reported below as a line that is still registered and must be
    // cancelled before it can be deleted.
    if (m_editor.removeLine(row)) {
        fillGrid();
        return;
    }
    rt::prompter().messageBox(QStringLiteral("您必須首先註銷這一行條款﹐才能進行刪除﹖"),
                              rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("刪除警告"));
}

void FrmOrderentry::GridCopyItem()
{
    rt::EngineError error;
    // A failure is reported, but the grid is filled again either way so that it matches the
    // editor's lines.
    if (!m_editor.copyLines(&error))
        Error(error, QStringLiteral("update"));
    fillGrid();
}

void FrmOrderentry::GridPasteItem()
{
    m_editor.pasteLines();
    fillGrid();
    m_grid->setFocus();
    // After a paste into an empty grid there is no current row, so -1 becomes row 0; without rows
    // nothing is made current.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(qMax(0, m_grid->currentRow()), 0);
}

void FrmOrderentry::showGridMenu(const QPoint& at)
{
    // Entry 3 is 貼上, which is offered only for a new or cancelled order, the cases in which
    // RefreshForm() sets lAllowDelete.
    m_gridMenu->actions().at(3)->setVisible(lAllowDelete);
    m_gridMenu->popup(at);
}

// Checks the typed user number when the box is left. A listed number is taken into the order, and
// an unknown one is offered for adding to the personnel file. False means that the person was not
// added and the focus was put back into the box.
bool FrmOrderentry::leavePersonList()
{
    if (!m_person->isEnabled() || !m_person->Valid())
        return true;
    const QString typed = m_person->currentText().trimmed();
    // The list is read again before the search, so a person stored since the last fill is found.
    m_person->Requery();
    const int found = m_person->findData(typed);
    if (found >= 0) {
        // A number equal to the order's own is not chosen again, so passing through the box does
        // not disturb the order.
        if (m_editor.hasOrder() && m_editor.order().customer != typed && m_editor.chooseCustomer(typed))
            RefreshCustomerInfo();
        return true;
    }
    // Empty text, or text that begins with one of these two character codes, is let through
    // without the question.
    if (typed.isEmpty() || typed.startsWith(QChar(12)) || typed.startsWith(QChar(200)))
        return true;
    if (rt::prompter().messageBox(QStringLiteral("您想添加這個新用戶到用戶基本檔案文件中嗎﹖"),
                                  rt::MB_YESNO | rt::MB_ICONQUESTION, QStringLiteral("信息"))
        != rt::ID_YES) {
        m_person->setFocus();
        return false;
    }
    if (m_addPerson && m_addPerson(typed, this)) {
        // Read again so that the list holds the person just added; the number is then set and
        // given to the order.
        m_person->Requery();
        m_person->setEditText(typed);
        if (m_editor.hasOrder() && m_editor.chooseCustomer(typed))
            RefreshCustomerInfo();
        return true;
    }
    m_person->setEditText(QString());
    m_person->setFocus();
    return false;
}

void FrmOrderentry::keyTyped(const QString& text)
{
    if (m_hiddenCode.isEmpty())
        return;
    for (const QChar c : text) {
        // Characters that do not occur in the code are left out of the buffer, so only the others
        // are compared with it.
        if (!m_hiddenCode.contains(c))
            continue;
        m_keyBuffer += c;
        if (m_keyBuffer == m_hiddenCode) {
            m_logical->setVisible(true);
            m_logical->setEnabled(true);
            m_keyBuffer.clear();
        }
    }
}

bool FrmOrderentry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Counted once, where the key arrives first: the control with the focus.
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key press that a control does not handle is passed on to its parents and seen here
        // again; comparing with the focus widget lets only the first one count. Without a focus
        // widget the form itself takes that part.
        QWidget* target = focusWidget() ? focusWidget() : this;
        if (widget && widget == target && widget->window() == this)
            keyTyped(static_cast<QKeyEvent*>(event)->text());
    } else if (watched == m_person && event->type() == QEvent::FocusOut) {
        leavePersonList();
    }
    return OrderEntry::eventFilter(watched, event);
}

void FrmOrderentry::changeEvent(QEvent* event)
{
    OrderEntry::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The menu is in the main window's menu bar while this form is active. It also stays while
    // another modal window, such as the door picker, has taken the activation, and goes when the
    // operator turns to a different window.
    if (isActiveWindow()) {
        addPad();
        showCaptionInStatusBar(this);
    } else if (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == this) {
        removePad();
    }
}

void FrmOrderentry::addPad()
{
    QMainWindow* main = tormic::oApp().mainWindow();
    // A second activation finds the menu in place and must not add another.
    if (!main || m_pad)
        return;
    m_pad = main->menuBar()->addMenu(QStringLiteral("條款(&I)"));
    m_pad->setObjectName(QStringLiteral("padItems"));
    const QStringList items { QStringLiteral("增加"), QStringLiteral("刪除"), QStringLiteral("複製"), QStringLiteral("貼上") };
    for (int i = 0; i < items.size(); ++i)
        connect(m_pad->addAction(items.at(i)), &QAction::triggered, this, [this, i] { GridPop(i + 1); });
    // The entries are set at the moment the menu opens, because the focus and the rights of the
    // order change between two openings. Deleting also asks for the focus in the grid, as it works
    // on the current row.
    connect(m_pad, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> actions = m_pad->actions();
        const bool form = tormic::formisobject();
        actions.at(0)->setEnabled(form);
        actions.at(1)->setEnabled(form && m_grid->hasFocus());
        actions.at(2)->setEnabled(form);
        actions.at(3)->setEnabled(form && lAllowDelete);
    });
}

void FrmOrderentry::removePad()
{
    if (!m_pad)
        return;
    // The entry is taken out of the menu bar while the menu that owns its action still exists.
    if (QMainWindow* main = tormic::oApp().mainWindow())
        main->menuBar()->removeAction(m_pad->menuAction());
    // The delete also leaves m_pad null, so a further call returns at once and addPad() can build
    // the menu anew.
    delete m_pad.data();
}

} // namespace cards
