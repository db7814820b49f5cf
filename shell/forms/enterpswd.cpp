/*
 * Asks an operator to choose a name and enter the password, and reports whether the entry was
 * accepted. OperatorPasswordDialog does the common work: loadOperators() fills the list, confirm()
 * checks the password and then asks the virtual acceptOperator() for a final decision.
 * FrmEnterpswd overrides that step to admit only first-level operators. Its static run() is the
 * full sequence: Init(), the modal dialog, then the result as a bool.
 */
#include "shell/forms/enterpswd.h"

#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "shell/forms/passwordentry.h"
#include "shell/forms/peoplewidgets.h"
#include "shell/operators.h"
#include "shell/startup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace shell::forms {

const QString CLASSBROWERR_LOC = QStringLiteral("無法打開此對話框。");

namespace {
const QString kInfo = QStringLiteral("信息");
}

OperatorPasswordDialog::OperatorPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("登錄"));
    setModal(true);
    useTraditionalFont(this);

    m_operators = new QComboBox(this);
    m_operators->setObjectName(QStringLiteral("cboOperator"));
    m_operators->setEditable(false);
    m_position = new QLineEdit(this);
    m_position->setObjectName(QStringLiteral("txtPosition"));
    m_position->setReadOnly(true);
    m_level = new QLineEdit(this);
    m_level->setObjectName(QStringLiteral("txtLevel"));
    m_level->setReadOnly(true);
    m_password = newPasswordBox(this, "txtPassword");

    const OkCancel buttons = newOkCancel(this);
    layOutPasswordDialog(this,
        { { QStringLiteral("操作員姓名"), m_operators }, { QStringLiteral("現居職位"), m_position },
            { QStringLiteral("操作權限"), m_level }, { QStringLiteral("操作密碼"), m_password } },
        buttons);

    // activated does not fire for changes made in code, so loadOperators() calls showOperator()
    // itself for the first entry.
    connect(m_operators, &QComboBox::activated, this, [this] {
        showOperator();
        m_password->setFocus();
    });
    connect(buttons.ok, &QPushButton::clicked, this, &OperatorPasswordDialog::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        m_matched.clear();
        reject();
    });
}

bool OperatorPasswordDialog::loadOperators()
{
    m_operators->clear();
    // The code travels as item data, so later lookups go by code and not by the displayed name.
    for (const NamedCode& op : operatorChoices())
        m_operators->addItem(op.text, op.code);
    if (m_operators->count() == 0) {
        rt::alert(QStringLiteral("文件中沒有職員可進行登錄。"), rt::MB_ICONEXCLAMATION, kInfo);
        return false;
    }
    m_operators->setCurrentIndex(0);
    showOperator();
    m_password->setFocus();
    return true;
}

void OperatorPasswordDialog::showOperator()
{
    OperatorInfo info;
    if (findOperator(m_operators->currentData().toString(), &info)) {
        m_position->setText(info.position);
        m_level->setText(info.levelText);
    } else {
        // Cleared so that the details of the operator chosen before do not stay beside the new
        // name.
        m_position->clear();
        m_level->clear();
    }
}

// The base version admits any operator whose password matched; subclasses narrow it.
bool OperatorPasswordDialog::acceptOperator(const QString& id)
{
    Q_UNUSED(id);
    return true;
}

void OperatorPasswordDialog::confirm()
{
    const QString id = m_operators->currentData().toString();
    if (checkOperatorPassword(id, m_password->text())) {
        // A refusal at this point keeps the dialog open for another operator and leaves m_tries as
        // it is.
        if (!acceptOperator(id)) {
            m_password->clear();
            m_password->setFocus();
            return;
        }
        m_matched = id;
        accept();
        return;
    }
    // m_tries counts the attempts left, including this one. Starting from 3, the first two wrong
    // entries lower it to 2 and then 1, and the third closes the dialog.
    if (m_tries > 1) {
        rt::alert(QStringLiteral("操作密碼無效﹐請輸入正確地操作密碼。"), rt::MB_ICONEXCLAMATION, kInfo);
        m_password->clear();
        m_password->setFocus();
        --m_tries;
        return;
    }
    rt::alert(QStringLiteral("三次輸入已到﹐您將不能進行此項操作。"), rt::MB_ICONSTOP, kInfo);
    m_matched.clear();
    reject();
}

FrmEnterpswd::FrmEnterpswd(QWidget* parent)
    : OperatorPasswordDialog(parent)
{
    setObjectName(QStringLiteral("frmEnterpswd"));
}

bool FrmEnterpswd::Init()
{
    // Without gttrade the dialog is not offered at all, and run() returns false before showing it.
    if (!pub().gttrade) {
        rt::prompter().messageBox(CLASSBROWERR_LOC, rt::MB_OK, QString());
        return false;
    }
    return loadOperators();
}

bool FrmEnterpswd::acceptOperator(const QString& id)
{
    if (isFirstLevelOperator(id))
        return true;
    rt::alert(QStringLiteral("只有一級操作員才能進行此項操作。"), rt::MB_ICONEXCLAMATION, kInfo);
    return false;
}

bool FrmEnterpswd::run(QWidget* parent)
{
    FrmEnterpswd dialog(parent);
    if (!dialog.Init())
        return false;
    // The status bar shows the dialog's caption while it is open.
    QStatusBar* status = tormic::oApp().mainWindow() ? tormic::oApp().mainWindow()->statusBar() : nullptr;
    if (status)
        status->showMessage(dialog.windowTitle());
    dialog.exec();
    if (status)
        status->clearMessage();
    // QDialog's Accepted is 1 and Rejected is 0, so the result converts directly to true or false.
    return dialog.result();
}

} // namespace shell::forms
