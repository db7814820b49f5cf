#pragma once

// The rules of the two-list picker, apart from its widgets: which buttons are
// enabled for the two item counts, how selected items move, when a drag starts
// and which key selects all.

#include <QList>
#include <QPoint>
#include <QString>

namespace tormic {

struct PickerButtons {
    bool add = false; // cmdAdd and cmdAddAll
    bool remove = false; // cmdRemove, cmdRemoveAll and the screen's cmdOK
    bool warnEmpty = false; // both lists empty: beep and the screen's message
};

// The buttons' states for the counts of the available and the chosen list.
PickerButtons pickerButtons(int sourceCount, int selectedCount);

struct PickItem {
    QString text;
    bool selected = false;
};

// Moves the selected items of `from` to `to` in their order in `from`; the rest
// keep their order and selection; moved items arrive unselected, at their
// sorted place when `sorted`, else at the end. Returns how many moved.
int moveSelected(QList<PickItem>& from, QList<PickItem>& to, bool sorted);
// Moves every item of `from`, in list order.
int moveAll(QList<PickItem>& from, QList<PickItem>& to, bool sorted);
// Where `text` goes in a sorted list: after every item not greater than it.
int sortedPlace(const QList<PickItem>& list, const QString& text);

// True when the pointer has moved further than `threshold` pixels from where
// the button went down, horizontally or vertically.
inline constexpr int kDragThreshold = 8;
bool dragStarts(const QPoint& pressedAt, const QPoint& now, int threshold = kDragThreshold);

// The key press that selects all items: the character "?" with Shift and no
// other modifier held.
bool isSelectAllKey(const QString& text, Qt::KeyboardModifiers modifiers);

} // namespace tormic
