#pragma once

#include "devices/forms/readerdialog.h"

class QButtonGroup;
class QSpinBox;

namespace devices {

// The screen `reader2` ("設置初始機號"): the device of new-card intake, the reader
// controller, the serial port of the card devices and the video monitor's window
// mode, stored in MENJIN.INI [Defaults] by "設置為當前默認值".
class FrmReader2 : public ReaderDialog {
    Q_OBJECT
public:
    explicit FrmReader2(QWidget* parent = nullptr);

private:
    void followReadType(int readType);
    void save();

    QButtonGroup* m_readType = nullptr;
    QSpinBox* m_readerId = nullptr;
    QSpinBox* m_comPortId = nullptr;
    QButtonGroup* m_windowMode = nullptr;
};

} // namespace devices
