#pragma once

// The two-list picker: an available list lstSource, a chosen list lstSelected,
// the move buttons cmdAdd, cmdAddAll, cmdRemove, cmdRemoveAll and the screen's
// own cmdOK, which the picker only enables and disables.
//
// A screen either builds the controls itself and binds them:
//   auto* picker = new tormic::TwoListPicker(this, lstSource, lstSelected, cmdAdd, cmdAddAll,
//                                            cmdRemove, cmdRemoveAll, cmdOK,
//                                            "可用控制器選項為空﹗", tormic::TwoListPicker::Sorted);
// or places an MjPickerWidget, which makes the lists and buttons (with the given
// captions over the lists) and binds them:
//   auto* w = new tormic::MjPickerWidget("可用控制器﹕", "選定控制器﹕", this);
//   w->bind(cmdOK, "可用控制器選項為空﹗", tormic::TwoListPicker::Sorted);
// Fill lstSource when the screen opens (item data in Qt::UserRole travels with
// the item); read the result from lstSelected in list order. disable() runs each
// time the screen window is activated and after every move. A screen with a
// second picker chains it (first->chain(second)) so that the second set's
// checks run after the first and decide cmdOK last.

#include <QCursor>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace tormic {

class TwoListPicker : public QObject {
    Q_OBJECT
public:
    enum Order { Sorted, InsertionOrder };
    enum Tips { NoTips, ItemTips };
    TwoListPicker(QWidget* screen, QListWidget* source, QListWidget* selected, QAbstractButton* add,
        QAbstractButton* addAll, QAbstractButton* remove, QAbstractButton* removeAll, QAbstractButton* ok,
        const QString& emptyMessage, Order order, Tips tips = NoTips);
    ~TwoListPicker() override;

    // Selects every item of the list; moves nothing.
    static void selectall(QListWidget* list);
    // Recomputes the buttons from the item counts (and tells the operator when
    // both lists are empty); then runs the chained picker's.
    void disable();
    // The second picker of a two-picker screen; its disable() runs after this one's,
    // and it stops watching the screen's activation itself.
    void chain(TwoListPicker* next);

    void cmdAdd();
    void cmdAddAll();
    void cmdRemove();
    void cmdRemoveAll();

    // Adds an item to the available list (sorted or at the end, with its tip).
    QListWidgetItem* addSource(const QString& text);
    QListWidget* source() const { return m_source; }
    QListWidget* selected() const { return m_selected; }

    // Where the mouse button last went down in either list (in the list's viewport).
    int mousex = 0;
    int mousey = 0;
    int dragthreshold = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void move(QListWidget* from, QListWidget* to, bool all);
    void place(QListWidget* list, QListWidgetItem* item);
    void setTip(QListWidget* list, QListWidgetItem* item);
    QListWidget* listOf(QObject* o) const;
    // The list of this screen's pickers under the pointer, with its picker.
    QListWidget* listAt(const QPoint& globalPos, TwoListPicker** owner = nullptr) const;
    void startDrag(QListWidget* list, const QPoint& globalPos);
    void dragOver(const QPoint& globalPos);
    void endDrag(const QPoint& globalPos, bool drop);
    // A drop onto one of this picker's lists of the list named `from`.
    void dropped(QListWidget* onto, const QString& from);

    QWidget* m_screen;
    QListWidget* m_source;
    QListWidget* m_selected;
    QAbstractButton* m_add;
    QAbstractButton* m_addAll;
    QAbstractButton* m_remove;
    QAbstractButton* m_removeAll;
    QPointer<QAbstractButton> m_ok;
    QString m_message;
    Order m_order;
    Tips m_tips;
    QPointer<TwoListPicker> m_next;
    bool m_watchActivation = true;
    QPointer<QListWidget> m_dragging; // the list being dragged
    bool m_overList = false;
    QCursor m_canDrop;
    QCursor m_noDrop;
};

// The picker's controls laid out: two captioned lists with the four move
// buttons between them (pictures from bitmaps/ under the program's folder).
class MjPickerWidget : public QWidget {
    Q_OBJECT
public:
    // `suffix` is appended to every control's name ("1" for a screen's second set).
    MjPickerWidget(const QString& sourceCaption, const QString& selectedCaption, QWidget* parent = nullptr,
        const QString& suffix = QString());
    // Binds the controls to the screen (this widget's window) and its OK button.
    TwoListPicker* bind(QAbstractButton* ok, const QString& emptyMessage, TwoListPicker::Order order,
        TwoListPicker::Tips tips = TwoListPicker::NoTips);
    TwoListPicker* picker() const { return m_picker; }

    QListWidget* lstSource = nullptr;
    QListWidget* lstSelected = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdAddAll = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdRemoveAll = nullptr;

private:
    TwoListPicker* m_picker = nullptr;
};

} // namespace tormic
