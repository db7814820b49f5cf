#pragma once

#include <QDialog>

class QDateEdit;

namespace attendance::review::forms {

// The month picker "請確定考勤月份": a date, left only through "確定", which
// gives the picked month as YYYYMM.
class FrmKaoqinyue : public QDialog {
    Q_OBJECT
public:
    explicit FrmKaoqinyue(QWidget* parent = nullptr);
    // The month of the picked date, year then month: "200503".
    QString month() const;
    QDateEdit* picker() const { return m_date; }

    // Asks for a month; always gives one.
    static QString pick(QWidget* parent);

public Q_SLOTS:
    // Esc and the window's close do nothing: only "確定" leaves.
    void reject() override { }
    void confirm();

private:
    QDateEdit* m_date = nullptr;
    QString m_month;
};

} // namespace attendance::review::forms
