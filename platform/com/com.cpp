/*
 * Turns identifiers and error codes into the text and numbers a host shows; ComError prepares its
 * message when it is built.
 */
#include "platform/com/com.h"

namespace com {

QString guidText(const Guid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

ComError::ComError(HRESULT code, const QString& source, const QString& description)
    : m_code(code)
    , m_source(source)
    , m_description(description)
{
    // Kept as a member because what() returns a pointer into it. The unsigned cast prints a
    // negative code as plain hex: error 387 ends in (0x800A0183).
    m_what = QStringLiteral("%1: %2 (0x%3)")
                 .arg(source, description, QString::number(std::uint32_t(code), 16).toUpper())
                 .toUtf8();
}

qint64 ComError::number() const
{
    // The upper half 800A marks the control facility, so 0x800A0183 gives 387. Other codes stay
    // signed: 0x80004005 gives -2147467259.
    if ((std::uint32_t(m_code) & 0xFFFF0000u) == 0x800A0000u)
        return m_code & 0xFFFF;
    return m_code;
}

QString standardDescription(HRESULT code)
{
    switch (code) {
    case CTL_E_ILLEGALFUNCTIONCALL:
        return QStringLiteral("Invalid procedure call or argument");
    case CTL_E_OVERFLOW:
        return QStringLiteral("Overflow");
    case CTL_E_TYPEMISMATCH:
        return QStringLiteral("Type mismatch");
    case CTL_E_SETNOTSUPPORTEDATRUNTIME:
        return QStringLiteral("Operation not supported in this mode");
    case CTL_E_SETNOTPERMITTED:
        return QStringLiteral("Set not permitted at design time");
    case RPC_E_SERVERCALL_RETRYLATER:
        return QStringLiteral("The object is busy with a call in progress");
    default:
        return QStringLiteral("Unexpected error");
    }
}

} // namespace com
