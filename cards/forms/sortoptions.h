#pragma once

#include <QString>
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

} // namespace cards
