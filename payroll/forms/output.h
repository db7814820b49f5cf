#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;

namespace tormic {
class MjPickerWidget;
}

namespace payroll::forms {

// The export field chooser `output`: the offered columns on the left, the
// chosen ones on the right in the order they were added. 确定 and 取消 are the
// only ways out.
class FrmOutput : public QDialog {
    Q_OBJECT
public:
    explicit FrmOutput(const QStringList& columns, QWidget* parent = nullptr);

    // Shows the chooser over the columns; the chosen names joined by ", " from
    // top to bottom, or the empty text after 取消.
    static QString choose(const QStringList& columns, QWidget* parent = nullptr);

    // The result: empty until 确定 or 取消.
    QString lcrevalue;

    tormic::MjPickerWidget* picker() const { return m_picker; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void confirm();
    tormic::MjPickerWidget* m_picker;
    QPushButton* m_ok;
    QPushButton* m_exit;
};

} // namespace payroll::forms
