#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;

namespace cards {

// The persons' sort row of the batch dialogs: "排序方式" and the four options
// optSort1..optSort4 (person number first and checked); choosing one calls
// `sortBy` with the field it sorts on.
QHBoxLayout* sortOptionsRow(QWidget* owner, const std::function<void(const QString& field)>& sortBy);

} // namespace cards
