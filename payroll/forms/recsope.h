#pragma once

#include <QDialog>

class QSpinBox;

namespace payroll::forms {

// The range dialog `recsope`: which rows of a result of n rows go to the
// spreadsheet, from (at least 1) and to (unbounded, n at first). 確定 is the
// only way out.
class FrmRecsope : public QDialog {
    Q_OBJECT
public:
    explicit FrmRecsope(int rows, QWidget* parent = nullptr);

    // Shows the dialog; "from-to" as whole numbers, e.g. "1-250".
    static QString ask(int rows, QWidget* parent = nullptr);
    // The answer of the spinners as they stand.
    QString range() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSpinBox* m_from;
    QSpinBox* m_to;
};

} // namespace payroll::forms
