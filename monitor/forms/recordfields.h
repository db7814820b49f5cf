#pragma once

#include "monitor/recordview.h"

#include <array>

class QGridLayout;
class QLineEdit;
class QWidget;

namespace monitor {

// The monitors' eight display-only boxes Text1 to Text8 with their labels
// "姓名", "卡號", "部門", "職務", "時間", "位置", "進出", "事件".
class RecordFields {
public:
    // Builds them on `owner` into `grid`, `rowsPerColumn` boxes to a column.
    void build(QWidget* owner, QGridLayout* grid, int rowsPerColumn);
    // Shows a record as a whole.
    void show(const RecordView& view);

private:
    std::array<QLineEdit*, 8> m_text {};
};

} // namespace monitor
