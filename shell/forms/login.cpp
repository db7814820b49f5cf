/*
 * Decides who works with the program. loginOperator() opens the operator database, then shows
 * either the set-up of a first operator or the login dialog, and reads the operator from the
 * dialog's own accessor, not from the result of exec(). An empty operator means that nobody logged
 * in, whatever the cause.
 */
#include "shell/forms/login.h"

#include "platform/runtime/prompter.h"
#include "shell/forms/passwordentry.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/operators.h"
#include "shell/schema_people.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shell::forms {

namespace {
const QString kInfo = QStringLiteral("信息");
}

// Adds just an object name; acceptOperator() stays that of the base class.
FrmLogin::FrmLogin(QWidget* parent)
    : OperatorPasswordDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
}

// Customised window hints with a title alone leave out the close button, so the dialog ends
// through its two buttons or Escape.
FrmFirstOperator::FrmFirstOperator(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmFirstOperator"));
    setWindowTitle(QStringLiteral("建立操作員"));
    setModal(true);
    useTraditionalFont(this);

    auto* note = new QLabel(QStringLiteral("系統中還沒有操作員﹐請建立第一位操作員（一級操作）。"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    limitBytes(m_name, 8);
    m_password = newPasswordBox(this, "txtPassword");
    m_confirm = newPasswordBox(this, "txtConfirmPassword");
    const OkCancel buttons = newOkCancel(this);
    layOutPasswordDialog(this,
        { { QStringLiteral("管理者姓名"), m_name }, { QStringLiteral("操作密碼"), m_password },
            { QStringLiteral("確認密碼"), m_confirm } },
        buttons, note);

    connect(buttons.ok, &QPushButton::clicked, this, &FrmFirstOperator::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each failed step returns with the dialog open and the typed text in place, so the operator can
// correct it and try again.
void FrmFirstOperator::confirm()
{
    if (m_name->text().trimmed().isEmpty()) {
        rt::alert(QStringLiteral("操作員姓名不能為空白。"), rt::MB_ICONEXCLAMATION, kInfo);
        m_name->setFocus();
        return;
    }
    if (!newPasswordConfirmed(m_password, m_confirm))
        return;
    rt::EngineError e;
    // The result doubles as the success flag: empty on failure, otherwise what addedOperator()
    // hands to loginOperator().
    m_added = addFirstOperator(m_name->text(), m_password->text(), &e);
    if (m_added.isEmpty()) {
        rt::alert(QStringLiteral("操作員資料不能保存。") + QLatin1Char('\n') + e.text, rt::MB_ICONEXCLAMATION, kInfo);
        return;
    }
    accept();
}

bool loginOperator(QWidget* parent, QString* id, QString* levelText)
{
    QString who;
    // The start-up maintenance opens the database; should it not have, the
    // login opens it, for the operators are read from it.
    QString why;
    // Has to come before hasOperators(), which needs the open database to tell an empty table.
    if (!openOperatorDatabase(&why)) {
        rt::alert(QStringLiteral("數據庫不能打開。") + QLatin1Char('\n') + why, rt::MB_ICONSTOP, kInfo);
        return false;
    }
    if (!hasOperators()) {
        FrmFirstOperator setup(parent);
        setup.exec();
        who = setup.addedOperator();
    } else {
        FrmLogin dialog(parent);
        // Without operators to list the dialog is not shown, and matchedOperator() stays empty.
        if (dialog.loadOperators())
            dialog.exec();
        who = dialog.matchedOperator();
    }
    if (who.isEmpty())
        return false;
    OperatorInfo info;
    findOperator(who, &info);
    // Either pointer may be null when the caller does not want the value. On a false return
    // neither is written, so the caller's old values remain.
    if (id)
        *id = who;
    if (levelText)
        *levelText = info.levelText.trimmed();
    return true;
}

} // namespace shell::forms
