#pragma once

#include "devices/forms/readerdialog.h"

class QButtonGroup;
class QSpinBox;

namespace devices {

// The screen `reader` ("設置當前默認機號"): the default controller number, the
// default reader number and the camera picture's window mode, stored in
// MENJIN.INI [Defaults] by "設置為當前默認值".
class FrmReader : public ReaderDialog {
    Q_OBJECT
public:
    explicit FrmReader(QWidget* parent = nullptr);

private:
    void save();

    QSpinBox* m_readerId = nullptr;
    QSpinBox* m_readerTou = nullptr;
    QButtonGroup* m_windowMode = nullptr;
};

} // namespace devices
