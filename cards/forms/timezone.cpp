/*
 * Shows named time zones one at a time as a grid of half-hour check boxes, and lets the operator
 * add, delete or change them. Picking a name in the list loads its stored mask into the boxes;
 * saving packs the boxes back into a mask under the same name. A single flag, m_lwhen, separates
 * browsing from editing and decides whether the boxes react, which buttons work and whether the
 * window may close. New names come from a small modal dialog that stores the zone itself before it
 * returns.
 */
#include "cards/forms/timezone.h"

#include "cards/timezones.h"
#include "platform/runtime/prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace cards {

namespace {
const QString kInfo = QStringLiteral("信息");
}

FrmTimezone::FrmTimezone(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTimezone"));
    setWindowTitle(QStringLiteral("自定义时区"));
    // No close box: edit mode ends only through "保存", browse mode through "关闭".
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    auto* listBox = new QGroupBox(QStringLiteral(" 可用时区列表 "), this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(new QLabel(QStringLiteral("可用时区名："), listBox));
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("lstTimeZone"));
    listLayout->addWidget(m_list);

    auto* grid = new QGridLayout;
    for (int n = 1; n <= kHalfHours; ++n) {
        auto* box = new QCheckBox(halfHourCaption(n), this);
        box->setObjectName(QStringLiteral("Check%1").arg(n));
        box->setChecked(true); // the boxes' state before any zone is shown
        box->installEventFilter(this);
        // Fills column by column, twelve boxes each: box 1 goes to row 0, column 0, box 12 to row
        // 11, column 0, and box 13 to row 0, column 1.
        grid->addWidget(box, (n - 1) % 12, (n - 1) / 12);
        // Appended in half-hour order, so index n - 1 is box n. showMask and saveZone match boxes
        // to mask bits by this index alone.
        m_checks << box;
    }

    const auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_new = button(QStringLiteral("新建"), QStringLiteral("cmdNew"));
    m_delete = button(QStringLiteral("删除"), QStringLiteral("cmdDelete"));
    m_modify = button(QStringLiteral("修改"), QStringLiteral("cmdModify"));
    m_save = button(QStringLiteral("保存"), QStringLiteral("cmdSave"));
    m_close = button(QStringLiteral("关闭"), QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : { m_new, m_delete, m_modify, m_save, m_close })
        buttons->addWidget(b);

    auto* top = new QHBoxLayout;
    top->addWidget(listBox);
    top->addLayout(grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString&) {
        // Loading a mask during editing would overwrite the ticks not yet saved.
        if (!m_lwhen)
            showMask();
    });
    connect(m_new, &QPushButton::clicked, this, &FrmTimezone::newZone);
    connect(m_delete, &QPushButton::clicked, this, &FrmTimezone::deleteZone);
    connect(m_modify, &QPushButton::clicked, this, &FrmTimezone::modifyZone);
    connect(m_save, &QPushButton::clicked, this, &FrmTimezone::saveZone);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    setMode(false);
    fillList();
}

QString FrmTimezone::currentName() const
{
    return m_current;
}

void FrmTimezone::fillList(const QString& select)
{
    // Refilling the list changes its current row and would fire currentTextChanged along the way.
    // With signals blocked, the mask is loaded just once, by the explicit showMask call below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(timeZoneNames());
    // Without a name to select, or when no item matches it, the first row becomes current.
    int row = 0;
    if (!select.isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text().trimmed() == select.trimmed())
                row = i;
    }
    if (m_list->count() > 0) {
        m_list->setCurrentRow(row);
        showMask();
    } else {
        // An empty m_current makes deleteZone and modifyZone return at once when the list has no
        // zones.
        m_current.clear();
    }
}

void FrmTimezone::showMask()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // Kept exactly as listed, untrimmed; it is the key for the later delete, in-use check and
    // save.
    m_current = item->text();
    const QList<bool> bits = halfHoursOfMask(timeZoneMask(m_current));
    for (int n = 0; n < kHalfHours; ++n)
        m_checks.at(n)->setChecked(bits.at(n));
}

// Switches between browsing and editing. Save is enabled only while editing, the list and the
// other buttons only while browsing. The boxes stay enabled in both modes: here they only lose
// keyboard focus, and eventFilter reads m_lwhen to block their input.
void FrmTimezone::setMode(bool editing)
{
    m_lwhen = editing;
    // The list cannot change the zone being edited; the boxes take clicks only while editing.
    m_list->setEnabled(!editing);
    for (QCheckBox* box : std::as_const(m_checks)) {
        box->setFocusPolicy(editing ? Qt::StrongFocus : Qt::NoFocus);
    }
    m_new->setEnabled(!editing);
    m_delete->setEnabled(!editing);
    m_modify->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_close->setEnabled(!editing);
}

void FrmTimezone::newZone()
{
    const QString name = FrmGettmnm::ask(this);
    if (name.isEmpty())
        return;
    // The dialog has already stored the zone, so rereading the list finds it and selects it. The
    // form stays in browse mode; setting the hours takes "修改".
    fillList(name);
}

void FrmTimezone::deleteZone()
{
    if (m_current.isEmpty())
        return;
    if (rt::prompter().messageBox(QStringLiteral("您确定要删除这条记录吗？"), rt::MB_YESNO | rt::MB_ICONQUESTION,
                                  QStringLiteral("删除警告"))
        != rt::ID_YES)
        return;
    rt::EngineError error;
    if (!deleteTimeZone(m_current, &error) && error.number == rt::ERR_TRIGGER)
        rt::prompter().messageBox(QStringLiteral("注册表正在使用此时区，不能删除。"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
    // Called without a name, so the first zone becomes current.
    fillList();
}

void FrmTimezone::modifyZone()
{
    if (m_current.isEmpty())
        return;
    // Asked before edit mode opens, so a refusal leaves the form browsing with nothing to undo.
    if (timeZoneInUse(m_current)) {
        rt::prompter().messageBox(QStringLiteral("注册表正在使用此时区，不能修改。"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    setMode(true);
}

// Packs the boxes in index order and stores them under m_current, which cannot have changed since
// editing began because the list is disabled. After a successful save the boxes already show the
// stored mask, so nothing is reloaded.
void FrmTimezone::saveZone()
{
    QList<bool> bits;
    for (QCheckBox* box : std::as_const(m_checks))
        bits << box->isChecked();
    rt::EngineError error;
    if (!storeTimeZoneMask(m_current, maskOfHalfHours(bits), &error)) {
        // Edit mode stays, so the ticked boxes are not lost.
        rt::alert(QStringLiteral("时区未能保存：") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    setMode(false);
}

bool FrmTimezone::eventFilter(QObject* watched, QEvent* event)
{
    // In browse mode the boxes only show the mask: clicks and keys do not reach them.
    if (!m_lwhen && qobject_cast<QCheckBox*>(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Returning true swallows the event. Other events, such as painting, still pass, and
            // showMask can still tick boxes because setChecked needs no input event.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmTimezone::changeEvent(QEvent* event)
{
    // ActivationChange arrives both on gaining and on losing activation; isActiveWindow picks out
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showCaptionInStatusBar(this);
    QWidget::changeEvent(event);
}

void FrmTimezone::closeEvent(QCloseEvent* event)
{
    // Disabling the close button does not stop other close requests, such as one from the window
    // system, so they are refused here while editing. The release below must run only when the
    // close really goes ahead.
    if (m_lwhen) {
        event->ignore();
        return;
    }
    m_cardIssue.release();
    QWidget::closeEvent(event);
}

FrmGettmnm::FrmGettmnm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGettmnm"));
    setWindowTitle(QStringLiteral("新建时区名"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));

    auto* prompt = new QLabel(QStringLiteral("请为您新建的时区命名！"), this);
    auto* label = new QLabel(QStringLiteral("时区名:"), this);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("txtName"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK leads to confirm rather than accept, so the dialog closes as accepted only once the zone
    // is stored.
    connect(ok, &QPushButton::clicked, this, &FrmGettmnm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_entry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

// Checks for a blank name, then for a duplicate, then adds the zone; any failure keeps the dialog
// open. A duplicate clears the entry, while a failed add leaves the text for another try. m_name
// is set only after the add succeeds.
void FrmGettmnm::confirm()
{
    const QString entry = m_entry->text().trimmed();
    if (entry.isEmpty()) {
        rt::alert(QStringLiteral("时区名字段不能为空白。"), rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        m_entry->setFocus();
        return;
    }
    if (timeZoneExists(entry)) {
        rt::prompter().messageBox(QStringLiteral("时区名不能重复命名，请重新输入一个唯一的时区名。"),
                                  rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        m_entry->clear();
        m_entry->setFocus();
        return;
    }
    rt::EngineError error;
    if (!addTimeZone(entry, &error)) {
        rt::alert(QStringLiteral("时区未能保存：") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    m_name = entry;
    accept();
}

QString FrmGettmnm::ask(QWidget* parent)
{
    FrmGettmnm dialog(parent);
    // An empty result can only mean cancelled, since confirm never accepts a blank name; newZone
    // relies on this.
    return dialog.exec() == QDialog::Accepted ? dialog.name() : QString();
}

} // namespace cards
