#pragma once

#include "devices/exchange.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace tormic {
class MjPickerWidget;
}

namespace devices {

// The clock screen `timer` ("設置時鐘"): the operator chooses controllers of the
// doors in use and sets their clocks to the PC's time, reading each first while
// "先查看時間" is ticked. It stays open after each run.
class FrmTimer : public QDialog {
    Q_OBJECT
public:
    explicit FrmTimer(QWidget* parent = nullptr);

private:
    void runClocks();

    tormic::MjPickerWidget* m_picker = nullptr;
    QCheckBox* m_readFirst = nullptr;
    QPushButton* m_ok = nullptr;
    DeviceScreenValues m_values; // this screen's own speed; password handed once
};

} // namespace devices
