#pragma once

#include "devices/exchange.h"

#include <QDialog>

class QPushButton;

namespace tormic {
class MjPickerWidget;
class MjProgressBar;
}

namespace monitor {

// The batch collection screen `rawdata` ("讀取原始數據"): the operator chooses
// controllers of the doors in use and fetches every record they hold into
// today's raw journal. Modeless; it stays open after each run.
class FrmRawdata : public QDialog {
    Q_OBJECT
public:
    explicit FrmRawdata(QWidget* parent = nullptr);

protected:

private:
    void collect();

    tormic::MjPickerWidget* m_picker = nullptr;
    tormic::MjProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    devices::DeviceScreenValues m_values; // gnBaudRate while open; password handed once
};

} // namespace monitor
