#pragma once

#include "devices/forms/controllerdialog.h"

class QLineEdit;

namespace devices {

// The title screen `title` ("設置標題/公司"): sends a display title to the chosen
// controller and offers the last accepted one when it opens. Modal; stays open
// for another controller.
class FrmTitle : public ControllerDialog {
    Q_OBJECT
public:
    // The screen, or nullptr (after telling the operator) when no door is in use.
    static FrmTitle* create(QWidget* parent = nullptr);

private:
    explicit FrmTitle(const QStringList& controllers, QWidget* parent);
    void setTitle();

    QLineEdit* m_title = nullptr;
};

} // namespace devices
