/*
 * Fills the masked entry with the stored communication password and writes the edited text back to
 * a protected ini entry.
 */
#include "devices/forms/setnetpwd.h"

#include "devices/exchange.h"
#include "platform/runtime/protect.h"

#include <QLineEdit>

namespace devices {

FrmSetnetpwd::FrmSetnetpwd(QWidget* parent)
    : MaskedEntryDialog(QStringLiteral("frmSetnetpwd"), QStringLiteral("設置通訊密碼"), QStringLiteral("通訊密碼﹕"),
        QStringLiteral("0-9 "), QStringLiteral("通訊密碼未能保存﹗"), parent)
{
    m_entry->setText(communicationPassword());
}

bool FrmSetnetpwd::store(const QString& text)
{
    QString digits = text;
    // The allowed characters include the blank, so a text such as "1 2" is stored as "12".
    digits.remove(u' ');
    return rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), digits);
}

} // namespace devices
