#pragma once

#include "platform/tormic/mjbaseform.h"

#include <QDialog>
#include <QVariant>

class QLineEdit;

namespace shell::forms {

// `chngpswd`: the logged-in operator changes their own password. A base form
// without toolbar that neither adds nor edits rows.
class FrmChangePassword : public tormic::MjBaseForm {
    Q_OBJECT
public:
    // `employeeId`: the operator logged in (oApp.GetEmployeeID()), empty when none.
    explicit FrmChangePassword(const QString& employeeId, QWidget* parent = nullptr);

private:
    void oldPasswordChanged();
    void confirm();

    QString m_id;
    QVariant m_kept; // the stored password, kept aside when the dialog opened
    QLineEdit* m_name;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

} // namespace shell::forms
