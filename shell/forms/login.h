#pragma once

#include "shell/forms/enterpswd.h"

#include <QDialog>

class QLineEdit;

namespace shell::forms {

// The login dialog: any operator with the right password logs in.
class FrmLogin : public OperatorPasswordDialog {
    Q_OBJECT
public:
    explicit FrmLogin(QWidget* parent = nullptr);
};

// Set-up of the first operator when the operator table is empty: the name and
// the password, typed twice and masked; the operator gets the level "一級操作".
class FrmFirstOperator : public QDialog {
    Q_OBJECT
public:
    explicit FrmFirstOperator(QWidget* parent = nullptr);
    QString addedOperator() const { return m_added; }

private:
    void confirm();
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QString m_added;
};

// The login behind oApp.login(): with operators, the login dialog; with an
// empty operator table, the first operator's set-up, who is then logged in.
// True when an operator logged in; `id` and `levelText` name them.
bool loginOperator(QWidget* parent, QString* id, QString* levelText);

} // namespace shell::forms
