#pragma once

#include <QDialog>

class QLineEdit;

namespace cards {

// The initial card PIN dialog "設置初始密碼": shows the stored PIN masked;
// "確定" stores the box's trimmed digits protected, "取消" and the close box
// leave the stored PIN as it was.
class FrmInitmima : public QDialog {
    Q_OBJECT
public:
    explicit FrmInitmima(QWidget* parent = nullptr);

private:
    void store();
    QLineEdit* m_pin;
};

} // namespace cards
