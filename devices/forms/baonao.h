#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace devices {

// The bell options dialog "進階選項": the weekdays and the ring duration of one
// bell string. The on flag, hour and minute pass through unchanged.
class FrmBaonao : public QDialog {
    Q_OBJECT
public:
    explicit FrmBaonao(const QString& bell, QWidget* parent = nullptr);

    // Runs the dialog modal on `bell` and gives the bell string it ends with:
    // the edited one after "確定", `bell` itself after "取消" or closing.
    static QString edit(const QString& bell, QWidget* parent = nullptr);
    // The bell string the dialog gives back (the argument until "確定").
    QString bellString() const { return m_result; }

    void reject() override;

private:
    void confirm();
    QString m_argument;
    QString m_result;
    QCheckBox* m_days[7];
    QSpinBox* m_seconds;
};

} // namespace devices
