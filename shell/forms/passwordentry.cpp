/*
 * Builds the pieces the password dialogs share: masked boxes, a pair of buttons, their
 * arrangement, and the check of a new password against its repetition. The boxes and buttons are
 * made first and then handed to the layout function. The check only reads the two boxes and
 * reports to the operator; storing the password is left to its caller.
 */
#include "shell/forms/passwordentry.h"

#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::forms {

namespace {
const QString kInfo = QStringLiteral("信息");
}

QLineEdit* newPasswordBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    makePasswordBox(box);
    return box;
}

OkCancel newOkCancel(QWidget* parent)
{
    auto* ok = new QPushButton(QStringLiteral("確定"), parent);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), parent);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    return { ok, cancel };
}

void layOutPasswordDialog(
    QWidget* dialog, const QList<QPair<QString, QWidget*>>& rows, const OkCancel& buttons, QWidget* top)
{
    auto* form = new QFormLayout;
    for (const auto& [label, field] : rows)
        form->addRow(label, field);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(buttons.ok);
    bar->addWidget(buttons.cancel);
    // Constructing the layout with the dialog installs it, so the dialog must not have a layout
    // yet.
    auto* layout = new QVBoxLayout(dialog);
    if (top)
        layout->addWidget(top);
    layout->addLayout(form);
    layout->addLayout(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool newPasswordConfirmed(QLineEdit* password, QLineEdit* confirm)
{
    // Only this test trims. Two blanks alone are refused, while a password with a leading blank
    // passes and must be repeated with that blank.
    if (password->text().trimmed().isEmpty()) {
        rt::alert(QStringLiteral("新密碼不能為空白。"), rt::MB_ICONEXCLAMATION, kInfo);
        password->setFocus();
        return false;
    }
    if (confirm->text() != password->text()) {
        rt::alert(QStringLiteral("不能確認新密碼﹐請再試。"), rt::MB_ICONEXCLAMATION, kInfo);
        confirm->clear();
        confirm->setFocus();
        return false;
    }
    return true;
}

} // namespace shell::forms
