#pragma once

#include "devices/forms/maskedentry.h"

namespace devices {

// The communication password dialog "設置通訊密碼": shows the stored password
// masked; "確定" stores the box's digits protected, "取消" leaves it as it was.
class FrmSetnetpwd : public MaskedEntryDialog {
    Q_OBJECT
public:
    explicit FrmSetnetpwd(QWidget* parent = nullptr);

private:
    bool store(const QString& text) override;
};

} // namespace devices
