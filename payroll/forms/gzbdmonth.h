#pragma once

#include <QDialog>

class QDateEdit;

namespace payroll::forms {

// The month dialog `kuaijiyue` "请确定工资月份": a date picker set to today;
// 确定 gives the picked month as YYYYMM, 取消 the empty text. Nothing else
// closes it.
class FrmKuaijiyue : public QDialog {
    Q_OBJECT
public:
    explicit FrmKuaijiyue(QWidget* parent = nullptr);
    // Shows the dialog and gives back its answer.
    static QString ask(QWidget* parent = nullptr);
    // "YYYYMM" after 确定, empty otherwise.
    QString answer() const { return m_answer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDateEdit* m_date = nullptr;
    QString m_answer;
};

} // namespace payroll::forms
