/*
 * Builds the dialog for one new shift of up to three working periods and appends it when its
 * checks pass. The chosen kind may fix the number of periods, and that number, together with the
 * overtime boxes, decides in showPeriods() which controls are visible. On confirmation entered()
 * gathers the controls into a ShiftInput, which is checked for an empty code, a code in use and
 * faulty times before it is encoded and stored. The arrays of controls share one index, the period
 * from 0 to 2.
 */
#include "attendance/rules/forms/addshift.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace attendance::rules::forms {

namespace {

// Holds a text to a number of code-page bytes, so nothing typed is cut on storing.
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(int bytes, QObject* parent)
        : QValidator(parent)
        , m_bytes(bytes)
    {
    }
    // The answer is Invalid rather than Intermediate, so the line edit refuses a keystroke that
    // would pass the limit. Where a character takes two bytes, the four-byte code box holds two of
    // them.
    State validate(QString& input, int&) const override
    {
        return rt::byteWidth(input) <= m_bytes ? Acceptable : Invalid;
    }

private:
    int m_bytes;
};

// Selects a box's whole content when it is entered, so typing replaces it.
class SelectOnEntry : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // The cast is unchecked, so this filter may be installed on line edits only.
            auto* box = static_cast<QLineEdit*>(watched);
            // Selection waits for the event loop, because a mouse press that brought the focus
            // would place the cursor afterwards and drop the selection. With box as context, the
            // call is cancelled if the box is destroyed first.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }
};

QLineEdit* textBox(const QString& name, int bytes, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // This counts characters while the validator counts bytes, so the validator is the tighter
    // limit for wide characters. Both helpers are children of the box and go with it.
    box->setMaxLength(bytes);
    box->setValidator(new ByteWidthValidator(bytes, box));
    box->installEventFilter(new SelectOnEntry(box));
    return box;
}

const char* const kOrdinal[3] = { "第一段", "第二段", "第三段" };

} // namespace

FrmBanbieadd::FrmBanbieadd(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBanbieadd"));
    setWindowTitle(QStringLiteral("班別設置"));
    // No close box: the dialog ends through its two buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("Combo1"));
    // applyKind() and entered() cast the index in this box to ShiftKind, so the items must stay in
    // the order of its values.
    m_kind->addItems({ shiftKindName(ShiftKind::Ordinary), shiftKindName(ShiftKind::TwoShift),
        shiftKindName(ShiftKind::ThreeShift) });
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("Optiongroup1"));
    auto* groupRow = new QHBoxLayout(group);
    m_count = new QButtonGroup(this);
    const char* const punches[3] = { "打兩次卡", "打四次卡", "打六次卡" };
    for (int i = 0; i < 3; ++i) {
        m_option[i] = new QRadioButton(QString::fromUtf8(punches[i]), group);
        m_option[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        // The button id is the number of periods, since a period has a punch on and a punch off:
        // four punches have id 2. showPeriods() and entered() read it through checkedId().
        m_count->addButton(m_option[i], i + 1);
        groupRow->addWidget(m_option[i]);
    }
    // Checked before idToggled is connected further down; showPeriods() would otherwise run while
    // the period controls are still null.
    m_option[0]->setChecked(true);
    m_code = textBox(QStringLiteral("Text1"), 4, this);
    m_description = textBox(QStringLiteral("Text2"), 26, this);
    m_description->setText(shiftKindName(ShiftKind::Ordinary));

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("班別類型﹕"), this), 0, 0);
    top->addWidget(m_kind, 0, 1);
    top->addWidget(group, 0, 2, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("班別﹕"), this), 1, 0);
    top->addWidget(m_code, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("班別說明﹕"), this), 1, 2);
    top->addWidget(m_description, 1, 3);
    auto* hint = new QLabel(QStringLiteral(" 上下班時間設置(二十四小時制,允許最後時間段進行跨天設置)"), this);
    hint->setObjectName(QStringLiteral("Label11"));

    auto* periods = new QGridLayout;
    // Three grid rows and a fixed set of object names belong to each period. For p = 1 the rows
    // start at 3, the times are Olecontrol3 and Olecontrol4, the spinners Spinner2 and Spinner5,
    // and the check boxes Check3, Check6 and Check9. The offsets keep the names of different
    // periods apart.
    for (int p = 0; p < 3; ++p) {
        const QString ordinal = QString::fromUtf8(kOrdinal[p]);
        const int row = p * 3;
        m_on[p] = new QTimeEdit(QTime(8, 0), this);
        m_on[p]->setObjectName(QStringLiteral("Olecontrol%1").arg(2 * p + 1));
        m_off[p] = new QTimeEdit(QTime(17, 0), this);
        m_off[p]->setObjectName(QStringLiteral("Olecontrol%1").arg(2 * p + 2));
        for (QTimeEdit* t : { m_on[p], m_off[p] })
            t->setDisplayFormat(QStringLiteral("HH:mm"));
        m_rest[p] = new QSpinBox(this);
        m_rest[p]->setObjectName(QStringLiteral("Spinner%1").arg(p + 1));
        m_mid[p] = new QSpinBox(this);
        m_mid[p]->setObjectName(QStringLiteral("Spinner%1").arg(p + 4));
        // Both are minutes, from none up to 1440, which is 24 hours.
        for (QSpinBox* s : { m_rest[p], m_mid[p] })
            s->setRange(0, 1440);
        m_overtime[p] = new QCheckBox(QStringLiteral("加班﹕"), this);
        m_overtime[p]->setObjectName(QStringLiteral("Check%1").arg(p + 5));
        m_overtimeKind[p] = new QComboBox(this);
        m_overtimeKind[p]->setObjectName(QStringLiteral("Combo%1").arg(p + 5));
        // entered() takes the number attached to the item, not its text, so the wording and the
        // padding blanks can change without touching what is stored.
        m_overtimeKind[p]->addItem(QStringLiteral("平日加班      "), 1);
        m_overtimeKind[p]->addItem(QStringLiteral("休息日加班    "), 2);
        m_overtimeKind[p]->addItem(QStringLiteral("法定休息日加班"), 3);
        // Matches the overtime box, which starts unchecked; its toggled handler below enables the
        // list.
        m_overtimeKind[p]->setEnabled(false);
        m_straight[p] = new QCheckBox(QStringLiteral("直接加班"), this);
        m_straight[p]->setObjectName(QStringLiteral("Check%1").arg(p + 8));
        m_noPunch[p] = new QCheckBox(QStringLiteral("下班免打卡"), this);
        m_noPunch[p]->setObjectName(QStringLiteral("Check%1").arg(p + 2));

        periods->addWidget(new QLabel(ordinal + QStringLiteral("上班時間﹕"), this), row, 0);
        periods->addWidget(m_on[p], row, 1);
        periods->addWidget(new QLabel(ordinal + QStringLiteral("下班時間﹕"), this), row, 2);
        periods->addWidget(m_off[p], row, 3);
        periods->addWidget(m_noPunch[p], row, 4);
        periods->addWidget(new QLabel(ordinal + QStringLiteral("中途休息﹕"), this), row + 1, 0);
        periods->addWidget(m_rest[p], row + 1, 1);
        periods->addWidget(new QLabel(QStringLiteral("分鐘"), this), row + 1, 2);
        periods->addWidget(m_overtime[p], row + 1, 3);
        periods->addWidget(m_overtimeKind[p], row + 1, 4);
        periods->addWidget(new QLabel(ordinal + QStringLiteral("中途加班﹕"), this), row + 2, 0);
        periods->addWidget(m_mid[p], row + 2, 1);
        periods->addWidget(new QLabel(QStringLiteral("分鐘"), this), row + 2, 2);
        periods->addWidget(m_straight[p], row + 2, 3);

        // p is captured by value, as the handler runs long after the loop has ended.
        connect(m_overtime[p], &QCheckBox::toggled, this, [this, p](bool on) {
            m_overtimeKind[p]->setEnabled(on);
            showPeriods();
        });
    }

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(ok, &QPushButton::clicked, this, &FrmBanbieadd::confirm);
    // The flag must be set before closing, because reject() ignores requests while it is false.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_closing = true;
        QDialog::reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);
    layout->addLayout(periods);
    layout->addLayout(buttons);

    // activated reports a choice made by the user, not an index set from code.
    connect(m_kind, &QComboBox::activated, this, &FrmBanbieadd::applyKind);
    // Setting the number from code (as the kind does) shows the periods too.
    connect(m_count, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A change of choice toggles two buttons, the old one off and the new one on; acting on
        // the checked one is enough.
        if (checked)
            showPeriods();
    });
    // The first option was checked before the connection existed, so the second and third periods
    // are hidden here.
    showPeriods();
}

// An ordinary shift leaves the number of periods to the user and keeps the current one. The
// two-shift and three-shift kinds set it to 2 and 3 and lock the buttons, which code can still
// check while they are disabled. The description is replaced by the name of the kind, including
// one the user has typed.
void FrmBanbieadd::applyKind(int index)
{
    const auto kind = ShiftKind(index);
    const bool ordinary = kind == ShiftKind::Ordinary;
    for (QRadioButton* o : m_option)
        o->setEnabled(ordinary);
    if (kind == ShiftKind::TwoShift)
        m_option[1]->setChecked(true);
    else if (kind == ShiftKind::ThreeShift)
        m_option[2]->setChecked(true);
    m_description->setText(shiftKindName(kind));
    showPeriods();
}

// With n = 2 the periods 0 and 1 are shown and 2 is hidden. A period marked as overtime also loses
// its mid-period overtime and direct overtime controls. Hiding does not clear a control, so its
// value returns when it is shown again.
void FrmBanbieadd::showPeriods()
{
    const int n = m_count->checkedId();
    for (int p = 0; p < 3; ++p) {
        const bool shown = p < n;
        const bool overtime = m_overtime[p]->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*> {
                 m_on[p], m_off[p], m_rest[p], m_overtime[p], m_overtimeKind[p], m_noPunch[p] })
            w->setVisible(shown);
        m_mid[p]->setVisible(shown && !overtime);
        m_straight[p]->setVisible(shown && !overtime);
    }
}

// All three periods are filled in whatever is visible; periods tells how many of them count.
ShiftInput FrmBanbieadd::entered() const
{
    ShiftInput s;
    s.code = m_code->text();
    s.description = m_description->text();
    s.kind = ShiftKind(m_kind->currentIndex());
    s.periods = m_count->checkedId();
    for (int p = 0; p < 3; ++p) {
        PeriodInput& in = s.period[p];
        // Rebuilt from hour and minute, so seconds are always zero.
        in.start = QTime(m_on[p]->time().hour(), m_on[p]->time().minute());
        in.end = QTime(m_off[p]->time().hour(), m_off[p]->time().minute());
        in.rest = m_rest[p]->value();
        in.overtime = m_overtime[p]->isChecked();
        // Filled in even when overtime is false, so read it together with that flag.
        in.overtimeKind = m_overtimeKind[p]->currentData().toInt();
        in.midOvertime = m_mid[p]->value();
        in.straight = m_straight[p]->isChecked();
        in.noOffPunch = m_noPunch[p]->isChecked();
    }
    return s;
}

// Each failed check reports and returns with the dialog still open and the entries kept. The cheap
// test for an empty code comes before the lookup of codes in use.
void FrmBanbieadd::confirm()
{
    const ShiftInput s = entered();
    const QString title = QStringLiteral("信息");
    // Trimming serves this test alone; the code goes on as typed, and the lookup below pads it
    // first.
    if (s.code.trimmed().isEmpty()) {
        rt::alert(QStringLiteral("班彆不能為空白﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, title);
        m_code->setFocus();
        return;
    }
    if (shiftCodeInUse(paddedCode(s.code))) {
        rt::alert(QStringLiteral("班彆不能重複﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, title);
        m_code->setFocus();
        return;
    }
    const QStringList failures = shiftTimeFailures(s);
    // Every time failure is shown, one message after another, before the dialog gives up the
    // attempt.
    for (const QString& f : failures)
        rt::alert(f, rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("非法的班別設置"));
    if (!failures.isEmpty())
        return;
    rt::EngineError error;
    qint64 recno = 0;
    // On failure m_added stays 0 and the user can try again.
    if (!appendShift(encodeShift(s), &recno, &error)) {
        rt::alert(QStringLiteral("無法保存班別﹕%1").arg(error.text), rt::MB_OK + rt::MB_ICONSTOP, title);
        return;
    }
    // Set before accept(), so the record number is there when the caller returns from exec().
    m_added = recno;
    m_closing = true;
    accept();
}

// Escape and a close request from the window system both arrive here through QDialog, and both are
// dropped until m_closing is set.
void FrmBanbieadd::reject()
{
    // Esc does not end the dialog; "取消" does.
    if (m_closing)
        QDialog::reject();
}

} // namespace attendance::rules::forms
