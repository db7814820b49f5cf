/*
 * Puts one masked line edit in a modal dialog and leaves it to a derived class what storing the
 * entry means. The length limit and the validator hold back unsuitable typing, so confirm() hands
 * on text that already fits the pattern. It calls store() and turns the result into either
 * accept() or a message with the dialog left open. Cancelling goes straight to reject() and never
 * reaches store().
 */
#include "devices/forms/maskedentry.h"

#include "platform/runtime/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace devices {

MaskedEntryDialog::MaskedEntryDialog(const QString& objectName, const QString& title, const QString& label,
    const QString& allowed, const QString& failure, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent)
    , m_failure(failure)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    // setWindowFlags() replaces the whole set, so empty flags must not reach it.
    if (flags)
        setWindowFlags(flags);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("txtPassword"));
    m_entry->setEchoMode(QLineEdit::Password); // every character shown as a mask
    m_entry->setMaxLength(6);
    // The characters go unescaped into the brackets: "0-9" gives [0-9]{0,6}. The lower bound 0
    // admits an empty entry, so store() can receive an empty string.
    m_entry->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[%1]{0,6}").arg(allowed)), m_entry));

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &MaskedEntryDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_entry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void MaskedEntryDialog::confirm()
{
    if (!store(m_entry->text())) {
        // The stored value stays as it was; the dialog stays open for another try.
        rt::alert(m_failure, rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace devices
