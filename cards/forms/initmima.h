#pragma once

#include "devices/forms/maskedentry.h"

namespace cards {

// The initial card PIN dialog "設置初始密碼": shows the stored PIN masked;
// "確定" stores the box's trimmed digits protected, "取消" and the close box
// leave the stored PIN as it was.
class FrmInitmima : public devices::MaskedEntryDialog {
    Q_OBJECT
public:
    explicit FrmInitmima(QWidget* parent = nullptr);

private:
    bool store(const QString& text) override;
};

} // namespace cards
