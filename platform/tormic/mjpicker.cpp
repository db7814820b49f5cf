#include "platform/tormic/mjpicker.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/pickerlogic.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormic {

namespace {

const QString kMime = QStringLiteral("application/x-tormic-picker");

QPixmap bitmap(const QString& name)
{
    return QPixmap(rt::resolveNoCase(rt::programFolder(), QStringLiteral("bitmaps/") + name));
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
        list->setDragEnabled(false); // the picker starts its own drags
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    connect(m_add, &QAbstractButton::clicked, this, &TwoListPicker::cmdAdd);
    connect(m_addAll, &QAbstractButton::clicked, this, &TwoListPicker::cmdAddAll);
    connect(m_remove, &QAbstractButton::clicked, this, &TwoListPicker::cmdRemove);
    connect(m_removeAll, &QAbstractButton::clicked, this, &TwoListPicker::cmdRemoveAll);
    connect(m_source, &QListWidget::itemDoubleClicked, this, &TwoListPicker::cmdAdd);
    connect(m_selected, &QListWidget::itemDoubleClicked, this, &TwoListPicker::cmdRemove);
    screen->installEventFilter(this);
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
    item->setSelected(false);
    setTip(list, item);
}

void TwoListPicker::setTip(QListWidget* list, QListWidgetItem* item)
{
    if (m_tips != ItemTips)
        return;
    const bool wide = list->fontMetrics().horizontalAdvance(item->text()) > list->viewport()->width();
    item->setToolTip(wide ? item->text() : QString());
}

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

void TwoListPicker::startDrag(QListWidget* list)
{
    auto* drag = new QDrag(list);
    auto* mime = new QMimeData;
    mime->setData(kMime, list->objectName().toUtf8());
    drag->setMimeData(mime);
    const QPixmap canDrop = bitmap(QStringLiteral("dragmove.cur"));
    const QPixmap noDrop = bitmap(QStringLiteral("nodrop01.cur"));
    if (!canDrop.isNull())
        drag->setDragCursor(canDrop, Qt::MoveAction);
    if (!noDrop.isNull())
        drag->setDragCursor(noDrop, Qt::IgnoreAction);
    drag->exec(Qt::MoveAction);
}

bool TwoListPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen) {
        if (event->type() == QEvent::WindowActivate && m_watchActivation)
            disable();
        return false;
    }
    QListWidget* list = listOf(watched);
    if (!list)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        mousex = e->position().toPoint().x();
        mousey = e->position().toPoint().y();
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if ((e->buttons() & Qt::LeftButton)
            && dragStarts(QPoint(mousex, mousey), e->position().toPoint(), dragthreshold)) {
            startDrag(list);
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (isSelectAllKey(e->text(), e->modifiers())) {
            selectall(list);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (e->mimeData()->hasFormat(kMime)) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasFormat(kMime))
            break;
        const QString from = QString::fromUtf8(e->mimeData()->data(kMime));
        e->acceptProposedAction();
        // A list dropped onto itself does nothing.
        if (from != list->objectName()) {
            if (list == m_selected)
                cmdAdd();
            else
                cmdRemove();
        }
        return true;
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

TwoListPicker* MjPickerWidget::bind(
    QAbstractButton* ok, const QString& emptyMessage, TwoListPicker::Order order, TwoListPicker::Tips tips)
{
    m_picker = new TwoListPicker(
        window(), lstSource, lstSelected, cmdAdd, cmdAddAll, cmdRemove, cmdRemoveAll, ok, emptyMessage, order, tips);
    return m_picker;
}

} // namespace tormic
