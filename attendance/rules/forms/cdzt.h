#pragma once

#include "attendance/rules/rules.h"

#include <QDialog>

class QSpinBox;
class QTimeEdit;

namespace attendance::rules::forms {

// The rules dialog "遲到/早退/加班設定": the lateness, early-leave, overtime
// rounding and night-snack keys of MENJIN.INI.
class FrmCdzt : public QDialog {
    Q_OBJECT
public:
    explicit FrmCdzt(QWidget* parent = nullptr);
    // Checks the rules; when sound writes the eight keys and closes.
    void confirm();
    // The rules the boxes hold now.
    AttendanceRules entered() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QSpinBox* m_spin[5] {};
    QTimeEdit* m_snack = nullptr;
    AttendanceRules m_read;
};

} // namespace attendance::rules::forms
