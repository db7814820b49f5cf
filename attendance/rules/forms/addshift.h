#pragma once

#include "attendance/rules/shifts.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace attendance::rules::forms {

// The add-shift dialog "班別設置": one new shift, checked and appended to
// `planwork` on "確定"; "取消" closes without writing.
class FrmBanbieadd : public QDialog {
    Q_OBJECT
public:
    explicit FrmBanbieadd(QWidget* parent = nullptr);
    // The shift as the controls hold it (hidden periods included).
    ShiftInput entered() const;
    // Checks the input and, when it passes, appends the row and closes.
    void confirm();
    // The record number of the row appended, 0 while none.
    qint64 addedRecno() const { return m_added; }

public Q_SLOTS:
    void reject() override; // only "取消" closes

private:
    void applyKind(int index);
    void showPeriods();

    QComboBox* m_kind = nullptr;
    QButtonGroup* m_count = nullptr;
    QRadioButton* m_option[3] {};
    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    QTimeEdit* m_on[3] {};
    QTimeEdit* m_off[3] {};
    QSpinBox* m_rest[3] {};
    QCheckBox* m_overtime[3] {};
    QComboBox* m_overtimeKind[3] {};
    QSpinBox* m_mid[3] {};
    QCheckBox* m_straight[3] {};
    QCheckBox* m_noPunch[3] {};
    qint64 m_added = 0;
    bool m_closing = false;
};

} // namespace attendance::rules::forms
