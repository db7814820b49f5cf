#include "devices/forms/setnetpwd.h"

#include "devices/exchange.h"
#include "platform/runtime/prompter.h"
#include "platform/runtime/protect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace devices {

FrmSetnetpwd::FrmSetnetpwd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetnetpwd"));
    setWindowTitle(QStringLiteral("設置通訊密碼"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* label = new QLabel(QStringLiteral("通訊密碼﹕"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password); // every character shown as a mask
    m_password->setMaxLength(6);
    m_password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,6}")), m_password));
    m_password->setText(communicationPassword());

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &FrmSetnetpwd::store);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void FrmSetnetpwd::store()
{
    QString digits = m_password->text();
    digits.remove(u' ');
    if (!rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), digits)) {
        // The stored password stays as it was; the dialog stays open for another try.
        rt::alert(QStringLiteral("通訊密碼未能保存﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace devices
