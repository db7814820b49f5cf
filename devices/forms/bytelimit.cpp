/*
 * Keeps a line edit's text within a byte count by refusing edits that exceed it.
 */
#include "devices/forms/bytelimit.h"

#include "platform/runtime/codepage.h"

#include <QLineEdit>

namespace devices {

ByteLimitValidator::ByteLimitValidator(int bytes, QObject* parent)
    : QValidator(parent)
    , m_bytes(bytes)
{
}

QValidator::State ByteLimitValidator::validate(QString& input, int&) const
{
    return rt::byteWidth(input) <= m_bytes ? Acceptable : Invalid;
}

void ByteLimitValidator::fixup(QString& input) const
{
    input = rt::cutBytes(input, m_bytes);
}

void limitToBytes(QLineEdit* box, int bytes)
{
    // Characters alone are not enough: 10 bytes hold 10 ASCII characters but only 5 Chinese ones.
    box->setMaxLength(bytes);
    box->setValidator(new ByteLimitValidator(bytes, box));
}

} // namespace devices
