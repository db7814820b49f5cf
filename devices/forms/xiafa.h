#pragma once

#include "devices/exchange.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tormic {
class MjPickerWidget;
}

namespace devices {

// The download screen `xiafa` ("下載門/控制器參數"): the operator chooses doors in
// use and "確定" writes each door's parameters and its controller's settings into
// the controllers. Modeless; it stays open after each run.
class FrmXiaFa : public QDialog {
    Q_OBJECT
public:
    explicit FrmXiaFa(QWidget* parent = nullptr);

private:
    void runDownload();

    tormic::MjPickerWidget* m_picker = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_status = nullptr;
    DeviceScreenValues m_values;
};

} // namespace devices
