/*
 * Builds a page of controls that edit the current controller's row field by field, and keeps what
 * the controls show in step with what is stored. redraw() reads the row into the controls and
 * notes what the four text and number boxes then show; storeBoxes() later compares against those
 * notes and writes just the boxes that differ or were edited. Lists, check boxes and bells write
 * from their own signal handlers. All writes end in store(), which converts the value, writes it
 * and reports a failure. Until redraw() has found a controller, m_controller is -1 and nothing is
 * written.
 */
#include "devices/forms/optioncontroller.h"

#include "devices/bells.h"
#include "devices/controllerparams.h"
#include "devices/devicepasswords.h"
#include "devices/forms/baonao.h"
#include "devices/forms/timeentrybox.h"
#include "platform/runtime/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

ControllerPage::ControllerPage(const OptionState& state, QWidget* parent)
    : OptionPage(state, parent)
{
    auto* settings = new QGridLayout;
    int row = 0;
    // `settings` is captured by reference, so a label goes into whichever grid that pointer names
    // at the time of the call. The port section below depends on this.
    auto label = [&](const QString& text, int r, int c) {
        auto* l = new QLabel(text, this);
        settings->addWidget(l, r, c);
        return l;
    };

    label(QStringLiteral("選項密碼"), row, 0);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtMenuPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(6);
    m_password->setMaximumWidth(90);
    // The pattern also accepts no digits at all. QLineEdit emits editingFinished only for
    // acceptable input, so without the 0 an emptied password box would never be stored.
    m_password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_password));
    settings->addWidget(m_password, row, 1);
    // storeBoxes() looks at all four text and number boxes, so leaving one of them also retries
    // another whose earlier store failed.
    connect(m_password, &QLineEdit::editingFinished, this, [this] { storeBoxes(); });

    auto addList = [&](const char* field, const QString& name, const QList<CodeItem>& codes, int r, int c) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(false);
        for (const CodeItem& item : codes)
            box->addItem(item.text, item.code);
        settings->addWidget(box, r, c);
        // The handler runs long after the constructor has returned, so it captures its own copy of
        // the field name and of the box pointer, not the lambda's parameters.
        const QString f = QString::fromUtf8(field);
        m_lists << List { box, f };
        // activated comes from the operator's choice and not from setCurrentIndex(), so drawing a
        // row does not write it back. When the store is refused, redraw() puts the stored choice
        // back.
        connect(box, &QComboBox::activated, this, [this, box, f](int index) {
            if (index >= 0 && !store(f, box->itemData(index)))
                redraw();
        });
    };
    label(QStringLiteral("背光模式"), row, 2);
    addList("背光模式", QStringLiteral("cboBacklightMode"), backlightCodes(), row, 3);
    ++row;
    label(QStringLiteral("背光時區"), row, 0);
    m_period = new QLineEdit(this);
    m_period->setObjectName(QStringLiteral("txtBacklightPeriod"));
    // The 0 positions allow a digit but do not demand one, and text() keeps the separators: a
    // blank box reads ":-:", not an empty string.
    m_period->setInputMask(QStringLiteral("00:00-00:00"));
    m_period->setMaximumWidth(110);
    settings->addWidget(m_period, row, 1);
    connect(m_period, &QLineEdit::editingFinished, this, [this] { storeBoxes(); });
    ++row;

    auto addFlag
        = [&](const char* field, const QString& caption, const QString& name, QGridLayout* into, int r, int c) {
              auto* box = new QCheckBox(caption, this);
              box->setObjectName(name);
              into->addWidget(box, r, c);
              const QString f = QString::fromUtf8(field);
              m_flags << Flag { box, f };
              // clicked is not emitted by setChecked(), so redraw() cannot trigger a store. The
              // field receives the number 1 or 0, which matches the test for 1 in redraw().
              connect(box, &QCheckBox::clicked, this, [this, f](bool checked) {
                  if (!store(f, checked ? 1 : 0))
                      redraw();
              });
              return box;
          };

    auto* sounds = new QGroupBox(QStringLiteral("發音提示"), this);
    auto* soundGrid = new QGridLayout(sounds);
    addFlag("键盘音", QStringLiteral("鍵盤音"), QStringLiteral("chkKeySound"), soundGrid, 0, 0);
    addFlag("闹铃音", QStringLiteral("鬧鈴音"), QStringLiteral("chkBellSound"), soundGrid, 0, 1);
    addFlag("提示音", QStringLiteral("提示音"), QStringLiteral("chkPromptSound"), soundGrid, 0, 2);

    auto* records = new QGroupBox(QStringLiteral("記錄選項"), this);
    auto* recordGrid = new QGridLayout(records);
    addFlag("进门记录", QStringLiteral("進門記錄"), QStringLiteral("chkEntryRecord"), recordGrid, 0, 0);
    addFlag("出门记录", QStringLiteral("出門記錄"), QStringLiteral("chkExitRecord"), recordGrid, 0, 1);
    addFlag("事件记录", QStringLiteral("事件記錄"), QStringLiteral("chkEventRecord"), recordGrid, 0, 2);
    addFlag("记满循环", QStringLiteral("記滿循環"), QStringLiteral("chkCycle"), recordGrid, 1, 0);
    addFlag("禁止相同", QStringLiteral("禁止相同"), QStringLiteral("chkNoSame"), recordGrid, 1, 1);
    m_warning
        = addFlag("容量预警", QStringLiteral("容量預警百分比"), QStringLiteral("chkCapacityWarning"), recordGrid, 2, 0);
    m_percent = new QSpinBox(this);
    m_percent->setObjectName(QStringLiteral("spnWarnPercent"));
    m_percent->setRange(kPercentMin, kPercentMax);
    recordGrid->addWidget(m_percent, 2, 1);
    connect(m_percent, &QSpinBox::editingFinished, this, [this] { storeBoxes(); });
    // Follows the operator's clicks. redraw() blocks this check box's signals while setting it,
    // and therefore enables or disables the percentage itself.
    connect(m_warning, &QCheckBox::toggled, m_percent, &QWidget::setEnabled);
    addFlag("五位卡号", QStringLiteral("五位卡號"), QStringLiteral("chkFiveDigit"), recordGrid, 3, 0);
    addFlag("防撬开关", QStringLiteral("防撬開關"), QStringLiteral("chkTamper"), recordGrid, 3, 1);

    auto* ports = new QGroupBox(QStringLiteral("端口設置"), this);
    auto* portGrid = new QGridLayout(ports);
    // From here label() and addList() fill the port grid, because both reach their target through
    // `settings`. The second swap must come before the page layout is put together, or `settings`
    // would still name the port grid and the general settings would be left out of the page.
    std::swap(settings, portGrid);
    label(QStringLiteral("繼電器一"), 0, 0);
    addList("继电器一", QStringLiteral("cboRelay1"), relayCodes(), 0, 1);
    label(QStringLiteral("繼電器二"), 0, 2);
    addList("继电器二", QStringLiteral("cboRelay2"), relayCodes(), 0, 3);
    label(QStringLiteral("維根接口一"), 1, 0);
    addList("wg接口一", QStringLiteral("cboWiegand1"), wiegandCodes(), 1, 1);
    label(QStringLiteral("維根接口二"), 1, 2);
    addList("wg接口二", QStringLiteral("cboWiegand2"), wiegandCodes(), 1, 3);
    label(QStringLiteral("本機接口"), 2, 0);
    addList("本机接口", QStringLiteral("cboLocalPort"), localPortCodes(), 2, 1);
    std::swap(settings, portGrid);

    auto* driftRow = new QHBoxLayout;
    driftRow->addWidget(new QLabel(QStringLiteral("時鐘誤差"), this));
    m_drift = new QSpinBox(this);
    m_drift->setObjectName(QStringLiteral("spnClockDrift"));
    m_drift->setRange(kDriftMin, kDriftMax);
    driftRow->addWidget(m_drift);
    driftRow->addWidget(new QLabel(QStringLiteral("秒/天"), this));
    driftRow->addStretch();
    connect(m_drift, &QSpinBox::editingFinished, this, [this] { storeBoxes(); });

    auto* bells = new QGroupBox(this);
    auto* bellGrid = new QGridLayout(bells);
    bellGrid->setVerticalSpacing(2);
    for (int n = 1; n <= kBells; ++n) {
        // Two digits with a leading zero: bell 3 gives "03", hence the object names "chkBell03",
        // "txtBell03" and "cmdBell03".
        const QString two = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        BellControls b;
        b.on = new QCheckBox(QStringLiteral("響鈴時間%1﹕").arg(two), bells);
        b.on->setObjectName(QStringLiteral("chkBell%1").arg(two));
        b.time = new TimeEntryBox(bells);
        b.time->setObjectName(QStringLiteral("txtBell%1").arg(two));
        b.time->setMaximumWidth(60);
        b.options = new QPushButton(QStringLiteral("進階選項..."), bells);
        b.options->setObjectName(QStringLiteral("cmdBell%1").arg(two));
        b.options->setAutoDefault(false);
        // Bells run down in columns of eight, and each bell takes three grid columns. Bell 8 lands
        // at row 7, column 0; bell 9 at row 0, column 3; bell 16 at row 7, column 3.
        const int r = (n - 1) % 8;
        const int c = (n - 1) / 8 * 3;
        bellGrid->addWidget(b.on, r, c);
        bellGrid->addWidget(b.time, r, c + 1);
        bellGrid->addWidget(b.options, r, c + 2);
        m_bells << b;
        connect(b.on, &QCheckBox::clicked, this, [this, n](bool on) { bellTicked(n, on); });
        // The hour and minute stand at fixed positions of the box, read with its blanks kept.
        connect(b.time, &QLineEdit::textEdited, this, [this, n, box = b.time] { bellTyped(n, box->typedText()); });
        connect(b.time, &TimeEntryBox::timeLeft, this,
            [this, n](const QString& text, bool accepted) { bellLeft(n, text, accepted); });
        connect(b.options, &QPushButton::clicked, this, [this, n] { bellOptions(n); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    auto* groups = new QHBoxLayout;
    groups->addWidget(sounds);
    groups->addWidget(ports);
    layout->addLayout(groups);
    layout->addWidget(records);
    layout->addLayout(driftRow);
    layout->addWidget(bells);
    layout->addStretch();
}

void ControllerPage::redraw()
{
    // -1 stands for no chosen controller. A chosen one whose number field comes back invalid is
    // drawn like a missing row: empty boxes, cleared ticks, no list choice and the default bells.
    m_controller = state().nodesetid.isEmpty() ? -1 : state().controller();
    const bool present = m_controller >= 0 && controllerField(m_controller, QStringLiteral("控制器编号")).isValid();
    auto field = [this](const char* f) { return controllerField(m_controller, QString::fromUtf8(f)); };
    {
        const QSignalBlocker b1(m_password), b2(m_period), b3(m_percent), b4(m_drift);
        // Kept sealed: a value that cannot be opened here (another machine's) shows as none, to be typed again.
        m_password->setText(present ? openPassword(field("菜单密码").toString()).value_or(QString()) : QString());
        m_period->setText(present ? field("背光时区").toString() : QString());
        m_percent->setValue(present ? field("报警容限").toInt() : 0);
        m_drift->setValue(present ? field("时钟误差").toInt() : 0);
    }
    // Read back from the controls and not from the fields, because a control can change what it is
    // given: the mask turns an empty period into ":-:", and a spin box moves a number outside its
    // range to the nearest limit. Comparing with the raw field would make such a box look edited.
    m_shownPassword = m_password->text();
    m_shownPeriod = m_period->text();
    m_shownPercent = m_percent->value();
    m_shownDrift = m_drift->value();
    for (const Flag& f : m_flags) {
        const QSignalBlocker blocker(f.box);
        // Only the number 1 shows as ticked; an empty field or another number shows as not ticked.
        f.box->setChecked(present && controllerField(m_controller, f.field).toInt() == 1);
    }
    // The blocked signal above did not reach the percentage box, so its state is set here. This
    // must follow the loop that ticks m_warning.
    m_percent->setEnabled(m_warning->isChecked());
    for (const List& l : m_lists) {
        const QSignalBlocker blocker(l.box);
        // A code not in the list shows an empty choice.
        l.box->setCurrentIndex(
            present ? l.box->findData(controllerField(m_controller, l.field).toString().trimmed()) : -1);
    }
    // Bells are numbered from 1, their controls in m_bells from 0.
    for (int n = 1; n <= kBells; ++n) {
        const BellControls& b = m_bells.at(n - 1);
        const QString text = present ? bell(n) : kDefaultBell;
        const QSignalBlocker blocker(b.on);
        b.on->setChecked(decodeBell(text).on);
        b.time->setTime(bellTimeText(text));
        b.time->setEnabled(b.on->isChecked());
    }
}

bool ControllerPage::save()
{
    return storeBoxes();
}

// Stores the text and number boxes that the operator changed since the row was drawn.
bool ControllerPage::storeBoxes()
{
    // No controller means nothing to save, which counts as success here. store() answers false in
    // the same case.
    if (m_controller < 0)
        return true;
    // Each store runs before its result is joined to `ok`, so one failure does not keep the later
    // boxes from being stored. A failed box keeps its old shown value, still counts as changed and
    // is tried again at the next call.
    bool ok = true;
    // Edited counts even back to the text drawn: a password that cannot be opened
    // here shows as empty, and emptying the box must still replace it.
    if (m_password->text() != m_shownPassword || m_password->isModified()) {
        const bool stored = store(QStringLiteral("菜单密码"), menuPasswordDigits(m_password->text()));
        if (stored) {
            m_shownPassword = m_password->text();
            // Without this the box would go on counting as edited, and the same password would be
            // stored again at every call. setText() in redraw() clears the mark as well.
            m_password->setModified(false);
        }
        ok = stored && ok;
    }
    if (m_period->text() != m_shownPeriod) {
        const bool stored = store(QStringLiteral("背光时区"), m_period->text());
        if (stored)
            m_shownPeriod = m_period->text();
        ok = stored && ok;
    }
    // Takes in a number that is still being typed, since save() can come before the box has lost
    // the focus.
    m_percent->interpretText();
    if (m_percent->value() != m_shownPercent) {
        const bool stored = store(QStringLiteral("报警容限"), m_percent->value());
        if (stored)
            m_shownPercent = m_percent->value();
        ok = stored && ok;
    }
    m_drift->interpretText();
    if (m_drift->value() != m_shownDrift) {
        const bool stored = store(QStringLiteral("时钟误差"), m_drift->value());
        if (stored)
            m_shownDrift = m_drift->value();
        ok = stored && ok;
    }
    return ok;
}

// True means that both the conversion and the write succeeded. Either failure is reported here,
// once, through the shared `error`; the caller only decides whether the controls need redrawing.
bool ControllerPage::store(const QString& field, const QVariant& value)
{
    if (m_controller < 0)
        return false;
    rt::EngineError error;
    // An invalid result means the value has no storable form, and the write is then skipped.
    const QVariant stored = storedForm(QStringLiteral("set"), field, value, &error);
    if (stored.isValid() && storeControllerField(m_controller, field, stored, &error))
        return true;
    rt::alert(QStringLiteral("控制器參數未能保存﹗") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION,
        QStringLiteral("錯誤"));
    return false;
}

// One text field holds the tick and the time of a bell together. The handlers below therefore read
// the stored text, change their part of it and write the whole text back, which keeps the parts
// they did not touch.
QString ControllerPage::bell(int number) const
{
    return controllerField(m_controller, bellField(number)).toString().trimmed();
}

bool ControllerPage::storeBell(int number, const QString& text)
{
    return store(bellField(number), text);
}

// The time box follows the tick at once. If the store fails, redraw() returns both to the stored
// state.
void ControllerPage::bellTicked(int number, bool on)
{
    const BellControls& b = m_bells.at(number - 1);
    b.time->setEnabled(on);
    if (!storeBell(number, bellWithOn(bell(number), on)))
        redraw();
}

// Runs at each edit of the time box, so a half-typed time is stored too. Hour and minute start at
// 0, and a part that typedTime() does not set stays 0.
void ControllerPage::bellTyped(int number, const QString& text)
{
    int hour = 0;
    int minute = 0;
    typedTime(text, &hour, &minute);
    storeBell(number, bellWithTime(bell(number), hour, minute));
}

void ControllerPage::bellLeft(int number, const QString& text, bool accepted)
{
    // A refused time shows 00:00 and stores it, so the stored time is what the box shows.
    int hour = 0;
    int minute = 0;
    if (accepted)
        typedTime(text, &hour, &minute);
    storeBell(number, bellWithTime(bell(number), hour, minute));
}

// The form works from the stored text, and this page writes nothing until it returns. The tick is
// then read from the check box and combined with the returned text.
void ControllerPage::bellOptions(int number)
{
    const QString returned = FrmBaonao::edit(bell(number), this);
    storeBell(number, bellAfterOptions(m_bells.at(number - 1).on->isChecked(), returned));
}

} // namespace devices
