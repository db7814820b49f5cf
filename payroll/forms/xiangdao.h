#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace payroll::forms {

// The formula help "函数应用说明": for the function chosen it shows the format,
// the meaning, an example in words and the example formula. It reads no table
// and changes nothing; "关闭" is the only way out.
class FrmXiangdao : public QDialog {
    Q_OBJECT
public:
    explicit FrmXiangdao(QWidget* parent = nullptr);
    // Shows the texts of the function at `index` of the function list.
    void showFunction(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* m_function = nullptr;
    QLabel* m_format = nullptr;
    QLabel* m_meaning = nullptr;
    QLabel* m_example = nullptr;
    QLineEdit* m_formula = nullptr;
};

} // namespace payroll::forms
