#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace shell::forms {

// The plumbing of the password dialogs (login, first operator, confirmation
// before a reset, change of password).

// A masked password box named `name` (see makePasswordBox).
QLineEdit* newPasswordBox(QWidget* parent, const char* name);

struct OkCancel {
    QPushButton* ok;
    QPushButton* cancel;
};
// The 確定 (`cmdOK`, the default button) and 取消 (`cmdCancel`) buttons.
OkCancel newOkCancel(QWidget* parent);

// Lays `dialog` out at a fixed size: `top` when given, the labelled rows, then
// the buttons at the right.
void layOutPasswordDialog(
    QWidget* dialog, const QList<QPair<QString, QWidget*>>& rows, const OkCancel& buttons, QWidget* top = nullptr);

// True when a new password was typed and typed again alike; else tells the
// operator and puts the focus in the box to type again (the copy is cleared).
bool newPasswordConfirmed(QLineEdit* password, QLineEdit* confirm);

} // namespace shell::forms
