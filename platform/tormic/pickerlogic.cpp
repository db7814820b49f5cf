/*
 * Decides button states, item moves, drag starts and the select-all key from plain values, without
 * touching a widget. Both move functions hand items to put(), which appends them or asks
 * sortedPlace() for the position; they change the two lists in place, so these must be different
 * lists.
 */
#include "platform/tormic/pickerlogic.h"

#include <cstdlib>

namespace tormic {

PickerButtons pickerButtons(int sourceCount, int selectedCount)
{
    PickerButtons b;
    b.add = sourceCount > 0;
    b.remove = selectedCount > 0;
    b.warnEmpty = sourceCount == 0 && selectedCount == 0;
    return b;
}

int sortedPlace(const QList<PickItem>& list, const QString& text)
{
    int i = 0;
    // The <= puts a text after its equals, so duplicates keep their order of arrival. The
    // comparison is case-sensitive, and the list must already be sorted.
    while (i < list.size() && QString::compare(list.at(i).text, text) <= 0)
        ++i;
    return i;
}

namespace {

void put(QList<PickItem>& to, const QString& text, bool sorted)
{
    const PickItem item { text, false };
    if (sorted)
        to.insert(sortedPlace(to, text), item);
    else
        to.append(item);
}

} // namespace

int moveSelected(QList<PickItem>& from, QList<PickItem>& to, bool sorted)
{
    int moved = 0;
    int i = 0;
    // The next item moves into the current place when one is taken away.
    while (i < from.size()) {
        if (from.at(i).selected) {
            put(to, from.at(i).text, sorted);
            from.removeAt(i);
            ++moved;
        } else {
            ++i;
        }
    }
    return moved;
}

int moveAll(QList<PickItem>& from, QList<PickItem>& to, bool sorted)
{
    const int n = int(from.size());
    for (const PickItem& item : from)
        put(to, item.text, sorted);
    from.clear();
    return n;
}

bool dragStarts(const QPoint& pressedAt, const QPoint& now, int threshold)
{
    // The limit itself does not count: with 8, a move of 8 pixels is no drag, 9 is. The axes are
    // tested separately, so 8 across and 8 down is none either.
    return std::abs(now.x() - pressedAt.x()) > threshold || std::abs(now.y() - pressedAt.y()) > threshold;
}

bool isSelectAllKey(const QString& text, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag tells where the key sits, not that a modifier is held, so it is ignored.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    return text == QLatin1String("?") && held == Qt::ShiftModifier;
}

} // namespace tormic
