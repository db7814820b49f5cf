/*
 * Shows the options of one door and writes each change to that door's row when the operator makes
 * a choice or leaves a box. redraw() loads the row and records its door in m_loadedDoor; from then
 * on store() writes to that door, whatever the editor's state has moved to. Code lists pass
 * through storeCode() and group numbers through storeGroup() on their way to store(), while the
 * times, passwords and ticks go there directly. store() seals passwords before writing and reloads
 * the page when a write fails. Two buttons open the door by software and store nothing.
 */
#include "devices/forms/optiondoor.h"

#include "devices/doorpasswords.h"
#include "devices/forms/typednumber.h"
#include "devices/paramtables.h"
#include "platform/runtime/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

namespace {

// Each item shows its text and carries its code as data, which storeCode() reads back. The items
// stand in the order of the list, so redraw() can use an index into that list as the index of the
// box.
QComboBox* codeBox(const char* name, const QList<CodeItem>& codes, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const CodeItem& item : codes)
        box->addItem(item.text, item.code);
    return box;
}

QSpinBox* timeBox(const char* name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A stored number outside this range is shown as the nearest limit, for example 300 as 254.
    box->setRange(0, 254);
    return box;
}

QLineEdit* passwordBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(6);
    // No digits at all is also acceptable input, so editingFinished still comes after the box has
    // been emptied.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), box));
    return box;
}

// Must name the same list that filled the box in the constructor, or redraw() would select the
// wrong item. A field not tested for here gets the entry mode list, so a new code field needs its
// own test.
const QList<CodeItem>& codesOf(const QString& field)
{
    if (field == QLatin1String("门类型"))
        return controlTypeCodes();
    if (field == QLatin1String("门磁"))
        return doorSensorCodes();
    if (field == QLatin1String("出门按钮"))
        return exitButtonCodes();
    return entryModeCodes();
}

} // namespace

DoorOptionsPage::DoorOptionsPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* layout = new QGridLayout(this);
    m_doorType = codeBox("cboDoorType", controlTypeCodes(), this);
    m_sensor = codeBox("cboDoorSensor", doorSensorCodes(), this);
    m_button = codeBox("cboExitButton", exitButtonCodes(), this);
    m_entry = codeBox("cboEntryMode", entryModeCodes(), this);
    m_openTime = timeBox("spnOpenTime", this);
    m_closeTime = timeBox("spnCloseTime", this);
    m_duress = passwordBox("txtDuressPwd", this);
    m_super = passwordBox("txtOpenPwd", this);

    int row = 0;
    // `row` is shared with the group rows below: the eight calls use rows 0 to 7, and the three
    // groups follow in rows 8 to 10.
    auto addRow = [&](const QString& caption, QWidget* w) {
        layout->addWidget(new QLabel(caption, this), row, 0);
        layout->addWidget(w, row, 1);
        ++row;
    };
    addRow(QStringLiteral("管制類型"), m_doorType);
    addRow(QStringLiteral("門磁類型"), m_sensor);
    addRow(QStringLiteral("開門按鈕"), m_button);
    addRow(QStringLiteral("進入方式"), m_entry);
    addRow(QStringLiteral("開門時間"), m_openTime);
    addRow(QStringLiteral("關門時間"), m_closeTime);
    addRow(QStringLiteral("脅迫密碼"), m_duress);
    addRow(QStringLiteral("開門密碼"), m_super);

    const char* checkNames[] = { "chkFirstCard", "chkCardPwd", "chkOpenPwd" };
    const char* boxNames[] = { "cboFirstCardGroup", "cboCardPwdGroup", "cboOpenPwdGroup" };
    const QString captions[] = { QStringLiteral("首入常開應用群組"), QStringLiteral("卡加密碼應用群組"),
        QStringLiteral("開門密碼應用群組") };
    const QString flags[] = { QStringLiteral("首卡常开"), QStringLiteral("卡加标记"), QStringLiteral("密码标记") };
    const QString groups[] = { QStringLiteral("应用群组"), QStringLiteral("卡加群组"), QStringLiteral("密码群组") };
    for (int i = 0; i < 3; ++i) {
        // The handlers below keep this reference. It names an element of the member array
        // m_groups, which lives as long as the page, so it stays valid after the loop.
        Group& g = m_groups[i];
        g.flagField = flags[i];
        g.groupField = groups[i];
        g.check = new QCheckBox(captions[i], this);
        g.check->setObjectName(QString::fromLatin1(checkNames[i]));
        g.box = new QComboBox(this);
        g.box->setObjectName(QString::fromLatin1(boxNames[i]));
        // Two digits with a leading zero, so group 3 is listed as "03".
        for (int k = 0; k <= kHighestGroup; ++k)
            g.box->addItem(QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')));
        // lineEdit() gives null for a combo box that is not editable, and the box is not made
        // editable directly here, so this call must stay ahead of the lineEdit() connection below.
        takeTypedNumbers(g.box);
        layout->addWidget(g.check, row, 0);
        auto* groupLine = new QHBoxLayout;
        groupLine->addWidget(new QLabel(QStringLiteral("應用群組"), this));
        groupLine->addWidget(g.box, 1);
        layout->addLayout(groupLine, row, 1);
        ++row;
        // Clearing the tick stores the flag and disables the box, but leaves the group number in
        // its field, so it is there again when the tick returns.
        connect(g.check, &QCheckBox::clicked, this, [this, &g](bool ticked) {
            g.box->setEnabled(ticked);
            store(g.flagField, ticked ? 1 : 0);
        });
        connect(g.box, &QComboBox::activated, this, [this, &g] { storeGroup(g.box, g.groupField); });
        connect(g.box->lineEdit(), &QLineEdit::editingFinished, this, [this, &g] { storeGroup(g.box, g.groupField); });
    }

    auto* noticeBox = new QGroupBox(QStringLiteral("重要提示"), this);
    auto* noticeLayout = new QVBoxLayout(noticeBox);
    auto* notice = new QPlainTextEdit(downloadNotice(), noticeBox);
    notice->setObjectName(QStringLiteral("txtNotice"));
    notice->setReadOnly(true);
    noticeLayout->addWidget(notice);
    // The notice covers rows 0 to 5 of the third column; the two buttons take rows 6 and 7 below
    // it.
    layout->addWidget(noticeBox, 0, 2, 6, 1);

    auto* timed = new QPushButton(QStringLiteral("軟體限時開門"), this);
    timed->setObjectName(QStringLiteral("cmdOpenDoor"));
    auto* hold = new QPushButton(QStringLiteral("軟體永遠開門"), this);
    hold->setObjectName(QStringLiteral("cmdHoldDoor"));
    for (QPushButton* b : { timed, hold })
        b->setAutoDefault(false);
    layout->addWidget(timed, 6, 2);
    layout->addWidget(hold, 7, 2);
    // `row` is 11 by now, one past the last group, so this empty row takes up the spare height.
    layout->setRowStretch(row, 1);

    connect(timed, &QPushButton::clicked, this, [this] { openDoor(false); });
    connect(hold, &QPushButton::clicked, this, [this] { openDoor(true); });
    connect(m_doorType, &QComboBox::activated, this, [this] { storeCode(m_doorType, QStringLiteral("门类型")); });
    connect(m_sensor, &QComboBox::activated, this, [this] { storeCode(m_sensor, QStringLiteral("门磁")); });
    connect(m_button, &QComboBox::activated, this, [this] { storeCode(m_button, QStringLiteral("出门按钮")); });
    connect(m_entry, &QComboBox::activated, this, [this] { storeCode(m_entry, QStringLiteral("进入方式")); });
    // editingFinished comes when the box is left or Enter is pressed, so stepping through values
    // does not write each one.
    connect(m_openTime, &QSpinBox::editingFinished, this,
        [this] { store(QStringLiteral("开门时间"), m_openTime->value()); });
    // The box captioned "關門時間" edits the field "超时报警"; redraw() pairs them the same way.
    connect(m_closeTime, &QSpinBox::editingFinished, this,
        [this] { store(QStringLiteral("超时报警"), m_closeTime->value()); });
    connect(
        m_duress, &QLineEdit::editingFinished, this, [this] { store(QStringLiteral("胁迫密码"), m_duress->text()); });
    // The box captioned "開門密碼" edits the field "超级密码".
    connect(m_super, &QLineEdit::editingFinished, this, [this] { store(QStringLiteral("超级密码"), m_super->text()); });
}

// True makes the three controls editable and false disables them, whatever the name suggests.
void DoorOptionsPage::setSlotLimited(bool enabled)
{
    m_doorType->setEnabled(enabled);
    m_sensor->setEnabled(enabled);
    m_closeTime->setEnabled(enabled);
}

// Without a chosen door or its row, the controls and m_loadedDoor both stay as they were and so
// still belong together.
void DoorOptionsPage::redraw()
{
    if (state().nodedoorid.isEmpty())
        return;
    const int door = state().door();
    rt::Cursor row(QStringLiteral("door"));
    if (!row.gotoRecord(doorRecord(door)))
        return;
    // Set once the row has been found. An edit that finishes after the choice has moved on is thus
    // written to the door whose values are on the page.
    m_loadedDoor = door;
    for (QComboBox* box : { m_doorType, m_sensor, m_button, m_entry }) {
        const QString field = box == m_doorType ? QStringLiteral("门类型")
            : box == m_sensor                   ? QStringLiteral("门磁")
            : box == m_button                   ? QStringLiteral("出门按钮")
                                                : QStringLiteral("进入方式");
        const QSignalBlocker blocker(box);
        // A code outside its list shows an empty box.
        box->setCurrentIndex(codeIndex(codesOf(field), row.value(field).toString()));
    }
    const QSignalBlocker b1(m_openTime), b2(m_closeTime), b3(m_duress), b4(m_super);
    m_openTime->setValue(row.value(QStringLiteral("开门时间")).toInt());
    m_closeTime->setValue(row.value(QStringLiteral("超时报警")).toInt());
    // Kept sealed: a value that cannot be opened here (another machine's) shows as none, to be typed again.
    m_duress->setText(openDoorPassword(row.value(QStringLiteral("胁迫密码")).toString()).value_or(QString()));
    m_super->setText(openDoorPassword(row.value(QStringLiteral("超级密码")).toString()).value_or(QString()));
    for (Group& g : m_groups) {
        // Choosing items and setting ticks here must not look like edits. clicked would not come
        // from setChecked() in any case, so the group box is enabled by hand below.
        const QSignalBlocker bc(g.check), bb(g.box);
        const bool ticked = row.value(g.flagField).toBool();
        g.check->setChecked(ticked);
        g.box->setEnabled(ticked);
        // Shows the stored text as it is, even when it matches no item of the list.
        g.box->setEditText(row.value(g.groupField).toString());
    }
}

// Writes one field of the loaded door. A failure of any kind ends in a message and a redraw, so
// the control returns to the stored value.
void DoorOptionsPage::store(const QString& field, const QVariant& value)
{
    if (m_loadedDoor < 0)
        return; // no door was chosen: nothing to edit
    rt::EngineError error;
    QVariant stored = value;
    if (isDoorPasswordField(field)) {
        stored = sealDoorPassword(value.toString());
        // An empty result counts as a failure only when something was typed: "123456" that seals
        // to nothing is refused, while an emptied box is not, so a password can be removed.
        if (!value.toString().trimmed().isEmpty() && stored.toString().isEmpty()) {
            // Never kept in clear: without the machine key the password is not stored.
            error.text = QStringLiteral("密碼無法加密保存﹗");
            // An invalid value makes the condition below skip the write and go straight to the
            // message.
            stored = QVariant();
        }
    }
    if (!stored.isValid() || !storeDoorField(m_loadedDoor, field, stored, &error)) {
        rt::alert(error.text.isEmpty() ? QStringLiteral("資料保存失敗﹗") : error.text,
            rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        redraw();
    }
}

void DoorOptionsPage::storeCode(QComboBox* box, const QString& field)
{
    // The index is -1 when the stored code is not in the list; there is then no code to store.
    if (box->currentIndex() >= 0)
        store(field, box->currentData().toString());
}

// Both picking from the list and leaving the edit line end here, so one choice can call this
// twice. The second call finds the text equal to the stored one and writes nothing.
void DoorOptionsPage::storeGroup(QComboBox* box, const QString& field)
{
    if (m_loadedDoor < 0)
        return;
    const QString stored = doorField(m_loadedDoor, field).toString();
    const QString typed = typedNumber(box->currentText(), kHighestGroup);
    if (typed.isEmpty()) {
        // The stored group goes back into the box before the operator is told.
        box->setEditText(stored);
        refuseTypedNumber(QStringLiteral("應用群組"), kHighestGroup);
        return;
    }
    // A typed group is stored as typed.
    if (typed != stored)
        store(field, typed);
}

// False opens the door for a limited time, true holds it open. Outside door mode both buttons do
// nothing.
void DoorOptionsPage::openDoor(bool hold)
{
    if (state().doorMode)
        softwareOpenDoor(state(), hold);
}

} // namespace devices
