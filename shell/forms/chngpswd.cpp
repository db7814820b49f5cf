/*
 * Lets an operator replace their password after proving the old one. The constructor loads the
 * operator's name and stored password; oldPasswordChanged() compares each edit with that kept copy
 * and opens or locks the two new boxes; confirm() stores the new password and closes the dialog.
 * The enabled state of m_new carries the result of the comparison from one to the other.
 */
#include "shell/forms/chngpswd.h"

#include "platform/runtime/database.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/passwordentry.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/operators.h"

#include <QLineEdit>
#include <QPushButton>

namespace shell::forms {

namespace {
const QString kInfo = QStringLiteral("信息");
}

FrmChangePassword::FrmChangePassword(const QString& employeeId, QWidget* parent)
    : tormic::MjBaseForm(parent)
    , m_id(employeeId)
{
    // The title bar is asked for without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ctoolbar.clear();
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("更新密碼"));
    setModal(true);
    useTraditionalFont(this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_name->setReadOnly(true);
    m_old = newPasswordBox(this, "txtOldPassword");
    m_new = newPasswordBox(this, "txtNewPassword");
    m_confirm = newPasswordBox(this, "txtConfirmPassword");
    m_new->setEnabled(false);
    m_confirm->setEnabled(false);
    const OkCancel buttons = newOkCancel(this);
    layOutPasswordDialog(this,
        { { QStringLiteral("操作員姓名"), m_name }, { QStringLiteral("舊密碼"), m_old },
            { QStringLiteral("新密碼"), m_new }, { QStringLiteral("確認新密碼"), m_confirm } },
        buttons);

    QString name;
    if (storedOperatorPassword(m_id, &name, &m_kept))
        m_name->setText(name);
    m_old->setFocus();

    // Runs on every change, so altering a correct old password locks the new boxes again. What was
    // typed in them stays.
    connect(m_old, &QLineEdit::textChanged, this, &FrmChangePassword::oldPasswordChanged);
    connect(buttons.ok, &QPushButton::clicked, this, &FrmChangePassword::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmChangePassword::oldPasswordChanged()
{
    const bool match = matchStoredPassword(m_kept, m_old->text()) != PasswordMatch::None;
    m_new->setEnabled(match);
    m_confirm->setEnabled(match);
}

void FrmChangePassword::confirm()
{
    // A locked box means that the old password does not match. Yes clears it for another try; any
    // other answer closes the dialog without storing.
    if (!m_new->isEnabled()) {
        const int answer = rt::alert(
            QStringLiteral("您沒有輸入正確的舊密碼。您想繼續嗎﹖"), rt::MB_YESNO + rt::MB_ICONQUESTION, kInfo);
        if (answer == rt::ID_YES) {
            m_old->clear();
            m_old->setFocus();
        } else {
            reject();
        }
        return;
    }
    // When this check fails the dialog stays open and nothing is stored.
    if (!newPasswordConfirmed(m_new, m_confirm))
        return;
    rt::EngineError e;
    // A failed store also leaves the dialog open, so the user can try again or cancel.
    if (!storeOperatorPassword(m_id, m_confirm->text(), &e)) {
        rt::alert(QStringLiteral("密碼不能保存﹐原來的密碼保持不變。") + QLatin1Char('\n') + e.text,
            rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    rt::prompter().waitWindow(QStringLiteral("密碼更新成功"), 1.5);
    accept();
}

} // namespace shell::forms
