#pragma once

#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjsearchreportform.h"

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QHBoxLayout;
class QWidget;

namespace cards {

// The persons' sort row of the batch dialogs: "排序方式" and the four options
// optSort1..optSort4 (person number first and checked), then the search button
// "尋找" (cmdSearch). Choosing an option calls `sortBy` with the field it sorts
// on; the button calls `search`.
QHBoxLayout* sortOptionsRow(QWidget* owner, const std::function<void(const QString& field)>& sortBy,
                            const std::function<void()>& search);

// The search of the batch dialogs: the class library's search dialog over
// `fields`, each try running `find`; when the last try found rows, `show` gets them.
template <typename Row>
void searchRows(QWidget* owner, const QStringList& fields,
                const std::function<QList<Row>(const QString& where, const QVariantList& binds)>& find,
                const std::function<void(const QList<Row>&)>& show)
{
    QList<Row> found;
    tormic::MjSearchReportForm dialog(
        fields,
        [&](const QString& where, const QVariantList& binds) {
            found = find(where, binds);
            return int(found.size());
        },
        owner);
    dialog.exec();
    if (dialog.found() > 0)
        show(found);
}

// Offers `rows` in the picker's source list, one item each as `item` makes it,
// with nothing chosen and the picker's buttons off until the operator picks.
template <typename Row, typename MakeItem>
void offerRows(tormic::MjPickerWidget* picker, const QList<Row>& rows, MakeItem item)
{
    picker->lstSource->clear();
    picker->lstSelected->clear();
    for (const Row& row : rows)
        picker->lstSource->addItem(item(row));
    if (picker->picker())
        picker->picker()->disable();
}

} // namespace cards
