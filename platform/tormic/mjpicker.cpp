/*
 * Moves items between an available and a chosen list by button, double click or drag, and keeps
 * the buttons in step with the item counts. Each of these routes ends in move(), which transfers
 * the items and then calls disable(). Mouse handling lives in eventFilter(): a press records the
 * position, a far enough move starts a drag, and the release hands the drop to the picker that
 * owns the list under the pointer. The pickers of a screen find one another as children of that
 * screen widget.
 */
#include "platform/tormic/mjpicker.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/pickerlogic.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormic {

namespace {

QString bitmapPath(const QString& name)
{
    return rt::resolveNoCase(rt::programFolder(), QStringLiteral("bitmaps/") + name);
}

QPixmap bitmap(const QString& name)
{
    return QPixmap(bitmapPath(name));
}

} // namespace

TwoListPicker::TwoListPicker(QWidget* screen, QListWidget* source, QListWidget* selected, QAbstractButton* add,
    QAbstractButton* addAll, QAbstractButton* remove, QAbstractButton* removeAll, QAbstractButton* ok,
    const QString& emptyMessage, Order order, Tips tips)
    : QObject(screen)
    , m_screen(screen)
    , m_source(source)
    , m_selected(selected)
    , m_add(add)
    , m_addAll(addAll)
    , m_remove(remove)
    , m_removeAll(removeAll)
    , m_ok(ok)
    , m_message(emptyMessage)
    , m_order(order)
    , m_tips(tips)
{
    for (QListWidget* list : { m_source, m_selected }) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setDragEnabled(false); // the picker drags its lists itself
        // Every item is one line of text: the lists need not measure each one
        // to place them (thousands of persons, or an item marked during a long job).
        list->setUniformItemSizes(true);
        // Mouse events arrive at the viewport and key presses at the list itself, so both are
        // watched.
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    connect(m_add, &QAbstractButton::clicked, this, &TwoListPicker::cmdAdd);
    connect(m_addAll, &QAbstractButton::clicked, this, &TwoListPicker::cmdAddAll);
    connect(m_remove, &QAbstractButton::clicked, this, &TwoListPicker::cmdRemove);
    connect(m_removeAll, &QAbstractButton::clicked, this, &TwoListPicker::cmdRemoveAll);
    // A double click moves whatever is selected in the list, not just the item under the pointer.
    connect(m_source, &QListWidget::itemDoubleClicked, this, &TwoListPicker::cmdAdd);
    connect(m_selected, &QListWidget::itemDoubleClicked, this, &TwoListPicker::cmdRemove);
    screen->installEventFilter(this);
}

TwoListPicker::~TwoListPicker()
{
    // The override cursor belongs to the whole application and would outlive a picker destroyed in
    // the middle of a drag.
    if (m_dragging)
        QGuiApplication::restoreOverrideCursor();
}

void TwoListPicker::selectall(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(true);
}

void TwoListPicker::disable()
{
    const PickerButtons b = pickerButtons(m_source->count(), m_selected->count());
    m_add->setEnabled(b.add);
    m_addAll->setEnabled(b.add);
    m_remove->setEnabled(b.remove);
    m_removeAll->setEnabled(b.remove);
    // The OK button is optional, and the guarded pointer also turns null if the button is
    // destroyed first.
    if (m_ok)
        m_ok->setEnabled(b.remove);
    if (b.warnEmpty)
        rt::alert(m_message, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息窗口"));
    if (m_next)
        m_next->disable();
}

void TwoListPicker::chain(TwoListPicker* next)
{
    m_next = next;
    if (next)
        next->m_watchActivation = false;
}

void TwoListPicker::place(QListWidget* list, QListWidgetItem* item)
{
    if (m_order == Sorted) {
        QList<PickItem> texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append({ list->item(i)->text(), false });
        list->insertItem(sortedPlace(texts, item->text()), item);
    } else {
        list->addItem(item);
    }
    // Selection and viewport width belong to the list, so both steps come after the insertion.
    // Clearing the selection keeps the item from being moved straight back by the opposite
    // command.
    item->setSelected(false);
    setTip(list, item);
}

void TwoListPicker::setTip(QListWidget* list, QListWidgetItem* item)
{
    if (m_tips != ItemTips)
        return;
    // The width is compared at the moment of placing; a later resize does not update the tip. An
    // empty string removes a tip left over from the other list.
    const bool wide = list->fontMetrics().horizontalAdvance(item->text()) > list->viewport()->width();
    item->setToolTip(wide ? item->text() : QString());
}

// The list owns the returned item. The buttons are not recomputed here; that waits for the next
// disable().
QListWidgetItem* TwoListPicker::addSource(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    place(m_source, item);
    return item;
}

void TwoListPicker::move(QListWidget* from, QListWidget* to, bool all)
{
    // One redraw for the whole move.
    m_screen->setUpdatesEnabled(false);
    int i = 0;
    // The index advances only past items that stay. With A, B, C and A and C selected: A is taken
    // at 0, B now sits at 0 and is passed, then C is taken at 1 and the loop ends. The same item
    // object is reinserted, so its data goes along.
    while (i < from->count()) {
        QListWidgetItem* item = from->item(i);
        if (all || item->isSelected()) {
            from->takeItem(i); // the next item moves into this place
            place(to, item);
        } else {
            ++i;
        }
    }
    m_screen->setUpdatesEnabled(true);
    disable();
}

void TwoListPicker::cmdAdd()
{
    move(m_source, m_selected, false);
}

void TwoListPicker::cmdAddAll()
{
    move(m_source, m_selected, true);
}

void TwoListPicker::cmdRemove()
{
    move(m_selected, m_source, false);
}

void TwoListPicker::cmdRemoveAll()
{
    move(m_selected, m_source, true);
}

QListWidget* TwoListPicker::listOf(QObject* o) const
{
    if (o == m_source || o == m_source->viewport())
        return m_source;
    if (o == m_selected || o == m_selected->viewport())
        return m_selected;
    return nullptr;
}

// A list is dragged within the screen, by the pointer the list holds while its
// button is down: the window system has no part in it, so the drag behaves
// alike wherever the program runs, and its cursors show only while it lasts.
QListWidget* TwoListPicker::listAt(const QPoint& globalPos, TwoListPicker** owner) const
{
    // The widget under the pointer is usually a list's viewport, so the search climbs through the
    // parents to the list. It stops at the first list met, even one that belongs to no picker.
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        auto* list = qobject_cast<QListWidget*>(w);
        if (!list)
            continue;
        // Any picker of the screen takes a drop onto its lists.
        for (TwoListPicker* p : m_screen->findChildren<TwoListPicker*>()) {
            if (list == p->m_source || list == p->m_selected) {
                if (owner)
                    *owner = p;
                return list;
            }
        }
        return nullptr;
    }
    return nullptr;
}

void TwoListPicker::dragOver(const QPoint& globalPos)
{
    const bool over = listAt(globalPos) != nullptr;
    // The cursor changes only when the pointer crosses a list's edge. changeOverrideCursor
    // replaces the current one instead of stacking another, so a single restore ends the drag.
    if (over == m_overList)
        return;
    m_overList = over;
    QGuiApplication::changeOverrideCursor(over ? m_canDrop : m_noDrop);
}

void TwoListPicker::startDrag(QListWidget* list, const QPoint& globalPos)
{
    // A non-null m_dragging means exactly one override cursor is set, which endDrag() or the
    // destructor takes off.
    m_dragging = list;
    m_canDrop = cursorFromFile(bitmapPath(QStringLiteral("dragmove.cur")), QCursor(Qt::DragMoveCursor));
    m_noDrop = cursorFromFile(bitmapPath(QStringLiteral("nodrop01.cur")), QCursor(Qt::ForbiddenCursor));
    m_overList = listAt(globalPos) != nullptr;
    QGuiApplication::setOverrideCursor(m_overList ? m_canDrop : m_noDrop);
}

void TwoListPicker::endDrag(const QPoint& globalPos, bool drop)
{
    QPointer<QListWidget> from = m_dragging;
    // The drag is ended before the drop is carried out, because the move calls disable(), which
    // can show a message; mouse events arriving meanwhile must not continue the drag.
    m_dragging = nullptr;
    QGuiApplication::restoreOverrideCursor();
    TwoListPicker* owner = nullptr;
    QListWidget* onto = drop ? listAt(globalPos, &owner) : nullptr;
    if (onto && from)
        owner->dropped(onto, from->objectName());
}

void TwoListPicker::dropped(QListWidget* onto, const QString& from)
{
    // A list dropped onto itself does nothing.
    if (from == onto->objectName())
        return;
    // The target list alone decides the direction: the chosen list runs cmdAdd(), the available
    // list cmdRemove(), each moving the selected items of this picker.
    if (onto == m_selected)
        cmdAdd();
    else
        cmdRemove();
}

bool TwoListPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen) {
        if (event->type() == QEvent::WindowActivate && m_watchActivation)
            disable();
        // Activation is only observed; the screen still handles its own events.
        return false;
    }
    QListWidget* list = listOf(watched);
    if (!list)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // The event's position is relative to whichever widget was watched. Converting to viewport
        // coordinates makes the press and later moves comparable.
        const QPoint at = list->viewport()->mapFrom(static_cast<QWidget*>(watched), e->position().toPoint());
        mousex = at.x();
        mousey = at.y();
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();
        if (m_dragging) {
            if (e->buttons() & Qt::LeftButton)
                dragOver(global);
            else
                endDrag(global, false); // the button went up unseen
            // Moves are swallowed during a drag, so the list does not alter its selection while
            // the pointer travels.
            return true;
        }
        const QPoint at = list->viewport()->mapFrom(static_cast<QWidget*>(watched), e->position().toPoint());
        // The distance is taken from the recorded press, so a small tremble of the hand remains an
        // ordinary click.
        if ((e->buttons() & Qt::LeftButton) && dragStarts(QPoint(mousex, mousey), at, dragthreshold)) {
            startDrag(list, global);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // The list still sees the release, which ends its own press.
        if (m_dragging && e->button() == Qt::LeftButton)
            endDrag(e->globalPosition().toPoint(), true);
        break;
    }
    case QEvent::KeyPress: {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (isSelectAllKey(e->text(), e->modifiers())) {
            selectall(list);
            // The key is consumed so that the list does not act on it as well.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

MjPickerWidget::MjPickerWidget(
    const QString& sourceCaption, const QString& selectedCaption, QWidget* parent, const QString& suffix)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picker") + suffix);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(sourceCaption, this), 0, 0);
    grid->addWidget(new QLabel(selectedCaption, this), 0, 2);
    lstSource = new QListWidget(this);
    // dropped() tells lists apart by object name, so two sets on one screen need different
    // suffixes: "1" gives lstSource1 and lstSelected1.
    lstSource->setObjectName(QStringLiteral("lstSource") + suffix);
    lstSelected = new QListWidget(this);
    lstSelected->setObjectName(QStringLiteral("lstSelected") + suffix);
    grid->addWidget(lstSource, 1, 0);
    grid->addWidget(lstSelected, 1, 2);
    auto* buttons = new QVBoxLayout;
    auto make = [this, &suffix, buttons](const char* name, const char* picture, const QString& fallback) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name) + suffix);
        const QPixmap pix = bitmap(QString::fromLatin1(picture));
        if (pix.isNull())
            b->setText(fallback); // the picture is missing: a plain arrow stands in
        else
            b->setIcon(QIcon(pix));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    cmdAdd = make("cmdAdd", "add.bmp", QStringLiteral(">"));
    cmdAddAll = make("cmdAddAll", "addall.bmp", QStringLiteral(">>"));
    cmdRemove = make("cmdRemove", "previous.bmp", QStringLiteral("<"));
    cmdRemoveAll = make("cmdRemoveAll", "remall.bmp", QStringLiteral("<<"));
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
}

// Call this once, after the widget has been placed in its screen: window() is evaluated here and
// becomes the picker's parent and the widget watched for activation. Each call makes another
// picker connected to the same buttons.
TwoListPicker* MjPickerWidget::bind(
    QAbstractButton* ok, const QString& emptyMessage, TwoListPicker::Order order, TwoListPicker::Tips tips)
{
    m_picker = new TwoListPicker(
        window(), lstSource, lstSelected, cmdAdd, cmdAddAll, cmdRemove, cmdRemoveAll, ok, emptyMessage, order, tips);
    return m_picker;
}

} // namespace tormic
