/*
 * Edits one lookup list in place, directly on the stored entries. Two fields carry the state:
 * m_current, the record number being edited, and m_pending, set while a new row exists only in the
 * edit box. Storing is driven by focus: when the edit box loses it, commitEdit() writes the text,
 * chooses the next current row and rebuilds the view. Init() has to run before the dialog is
 * shown, as the constructor leaves the view empty.
 */
#include "shell/forms/lookupforms.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::forms {

FrmLookupList::FrmLookupList(const LookupDef& def, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_def(def)
    , m_list(def)
{
    setObjectName(def.form);
    setWindowTitle(def.caption);
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    useTraditionalFont(this);

    m_view = new QListWidget(this);
    m_view->setObjectName(QStringLiteral("lstValues"));
    auto* label = new QLabel(def.label, this);
    label->setObjectName(QStringLiteral("lblValue"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("txtValue"));
    auto* add = new QPushButton(QStringLiteral("新增"), this);
    add->setObjectName(QStringLiteral("cmdNew"));
    add->setIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/new.bmp"))));
    m_delete = new QPushButton(QStringLiteral("刪除"), this);
    m_delete->setObjectName(QStringLiteral("cmdDelete"));
    m_delete->setIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/delete.bmp"))));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(300, 360);

    // Both filters report focus changes to eventFilter(): the edit box to commit, the list to
    // enable m_delete.
    m_edit->installEventFilter(this);
    m_view->installEventFilter(this);
    connect(add, &QPushButton::clicked, this, &FrmLookupList::addNew);
    connect(m_delete, &QPushButton::clicked, this, &FrmLookupList::deleteCurrent);
    // itemClicked comes from the mouse alone, so the setCurrentRow() calls below do not run
    // picked().
    connect(m_view, &QListWidget::itemClicked, this, &FrmLookupList::picked);
}

bool FrmLookupList::Init()
{
    relist();
    const auto entries = m_list.entries();
    // Record number 0 stands for no row, so an empty list starts with a blank edit box.
    m_current = entries.isEmpty() ? 0 : entries.first().recno;
    m_pending = false;
    showCurrent();
    return true;
}

bool FrmLookupList::eventFilter(QObject* watched, QEvent* event)
{
    // FocusOut also comes when another window is activated, so switching away commits a half-typed
    // text too.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        commitEdit();
    else if (watched == m_view && event->type() == QEvent::FocusIn)
        m_delete->setEnabled(true);
    return QDialog::eventFilter(watched, event);
}

void FrmLookupList::relist()
{
    m_view->clear();
    for (const LookupList::Entry& e : m_list.entries()) {
        auto* item = new QListWidgetItem(e.value, m_view);
        // The record number travels with the item, so a row is found again by its record and not
        // by its text or position.
        item->setData(Qt::UserRole, e.recno);
    }
}

// Reads the value from the list again, so after a refused edit the box returns to the stored text.
// A record number that is not found gives a blank box.
void FrmLookupList::showCurrent()
{
    QString value;
    for (const LookupList::Entry& e : m_list.entries()) {
        if (e.recno == m_current)
            value = e.value;
    }
    m_edit->setText(m_pending ? QString() : value);
}

void FrmLookupList::addNew()
{
    m_view->clearSelection();
    // Zero together with m_pending means a new row; zero without it means no row at all, which
    // commitEdit() ignores. Nothing is stored until the commit.
    m_current = 0;
    m_pending = true;
    m_edit->clear();
    m_edit->setFocus();
}

void FrmLookupList::commitEdit()
{
    if (!m_pending && m_current == 0)
        return; // no current row
    m_lerror = false;
    // The row before the current one becomes current when the current one goes.
    qint64 before = 0;
    const auto entries = m_list.entries();
    // Relies on entries in rising record numbers. With 2, 5 and 9, editing 5 gives 2, editing 2
    // gives 0, and a new row gives 9.
    for (const LookupList::Entry& e : entries) {
        if (m_current != 0 && e.recno >= m_current)
            break;
        before = e.recno;
    }
    if (m_current == 0 && !entries.isEmpty())
        before = entries.last().recno;

    // commit() gets a copy to change, so m_current takes over a record number only when the row
    // was stored.
    qint64 recno = m_current;
    rt::EngineError error;
    switch (m_list.commit(&recno, m_edit->text(), &error)) {
    case LookupList::Outcome::Stored:
        m_current = recno;
        break;
    case LookupList::Outcome::Emptied:
        m_current = before;
        break;
    case LookupList::Outcome::Duplicate:
        rt::prompter().messageBox(m_def.duplicateMessage, rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
        m_lerror = true;
        m_current = before;
        break;
    // An existing row stays current after a failure, and its stored text comes back into the edit
    // box.
    case LookupList::Outcome::Failed:
        rt::alert(QStringLiteral("資料不能保存。") + QLatin1Char('\n') + error.text, rt::MB_ICONEXCLAMATION,
            QStringLiteral("提示"));
        m_lerror = true;
        break;
    }
    // Covers a first row that went: with 2, 5 and 9, emptying 2 leaves 0 here, and 5 becomes
    // current.
    if (m_current == 0 && !m_list.entries().isEmpty())
        m_current = m_list.entries().first().recno;
    // Must be cleared before showCurrent(), which shows a blank box while a row is pending.
    m_pending = false;
    relist();
    // relist() cleared the view and its selection with it, so the current row is looked up and
    // selected again.
    for (int i = 0; i < m_view->count(); ++i) {
        if (m_view->item(i)->data(Qt::UserRole).toLongLong() == m_current) {
            m_view->setCurrentRow(i);
            break;
        }
    }
    // Stays off until the list receives the focus again, so deleting needs a return to the list
    // after an edit.
    m_delete->setEnabled(false);
    showCurrent();
}

void FrmLookupList::deleteCurrent()
{
    if (m_pending) {
        // The pending new row has not been stored; it is simply dropped.
        m_pending = false;
    } else if (m_current != 0) {
        qint64 before = 0;
        for (const LookupList::Entry& e : m_list.entries()) {
            if (e.recno >= m_current)
                break;
            before = e.recno;
        }
        rt::EngineError error;
        // On failure the view, the edit box and m_current are left as they were.
        if (!m_list.remove(m_current, &error)) {
            rt::alert(QStringLiteral("資料不能刪除。") + QLatin1Char('\n') + error.text, rt::MB_ICONEXCLAMATION,
                QStringLiteral("提示"));
            return;
        }
        m_current = before;
    }
    const auto entries = m_list.entries();
    // Reached with 0 after dropping a pending row or deleting the first one; the first remaining
    // entry then becomes current.
    if (m_current == 0 && !entries.isEmpty())
        m_current = entries.first().recno;
    relist();
    for (int i = 0; i < m_view->count(); ++i) {
        if (m_view->item(i)->data(Qt::UserRole).toLongLong() == m_current)
            m_view->setCurrentRow(i);
    }
    showCurrent();
}

void FrmLookupList::picked()
{
    QListWidgetItem* item = m_view->currentItem();
    if (!item)
        return;
    m_current = item->data(Qt::UserRole).toLongLong();
    m_pending = false;
    showCurrent();
}

// The key must be one that lookupDef() knows, since its result is dereferenced at once; the same
// holds for the two constructors below.
FrmXueli::FrmXueli(QWidget* parent)
    : FrmLookupList(*lookupDef(QStringLiteral("xueli")), parent)
{
}
FrmZhiwu::FrmZhiwu(QWidget* parent)
    : FrmLookupList(*lookupDef(QStringLiteral("zhiwu")), parent)
{
}
FrmRylb::FrmRylb(QWidget* parent)
    : FrmLookupList(*lookupDef(QStringLiteral("rylb")), parent)
{
}

} // namespace shell::forms
