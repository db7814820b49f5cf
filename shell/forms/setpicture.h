#pragma once

#include <QDialog>

class QLineEdit;

namespace shell {

// The screen `setpicture` "設置背景圖片": chooses the main window's background
// picture and keeps its path in [Defaults] BackPicture.
class FrmSetpicture : public QDialog {
    Q_OBJECT
public:
    explicit FrmSetpicture(QWidget* parent = nullptr);

public Q_SLOTS:
    void browse();
    void apply();

private:
    QLineEdit* m_path = nullptr;
};

// Puts the stored picture on the main window when the program starts.
void showStoredBackPicture();

} // namespace shell
