#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shell::forms {

// The personnel import screen `importcust`: persons from a text file of
// name TAB job number lines, and the sample file that shows the format.
class FrmImportcust : public QDialog {
    Q_OBJECT
public:
    explicit FrmImportcust(QWidget* parent = nullptr);
    ~FrmImportcust() override;

private:
    void browse();
    void runImport();
    void writeSample();

    QLineEdit* m_source;
    QLineEdit* m_status;
    QPushButton* m_ok;
};

} // namespace shell::forms
