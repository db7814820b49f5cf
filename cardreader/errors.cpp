#include "cardreader/errors.h"

namespace ostrel {

QString errorSource()
{
    return QStringLiteral("Ostrel");
}

QString commErrorText(int code)
{
    switch (code) {
    case 2000:
        return QStringLiteral("接收字符串效验错误.");
    case 2001:
        return QStringLiteral("接收字符串超时错误.");
    case 2002:
        return QStringLiteral("联机子机回应错误.");
    case 2003:
        return QStringLiteral("接受一字符超时错误.");
    case 2004:
        return QStringLiteral("联机子机回应命令错误.");
    case 2005:
        return QStringLiteral("子机地址范围0到255.");
    case 2006:
        return QStringLiteral("接收回应信号错误.");
    case 2007:
        return QStringLiteral("发生范围错误");
    default:
        return QStringLiteral("系统不知名错误.");
    }
}

void raiseCommError(int code)
{
    throw com::ComError(com::interfaceError(code), errorSource(), commErrorText(code));
}

void raiseControlError(com::HRESULT code)
{
    throw com::ComError(code, errorSource(), com::standardDescription(code));
}

void raiseBusy()
{
    // A second exchange started from an event handler would interleave its bytes
    // with the running one on the same line, so it is refused.
    throw com::ComError(com::RPC_E_SERVERCALL_RETRYLATER, errorSource(),
        QStringLiteral("Ostrel 正在通讯, 通讯结束前不能调用其它方法."));
}

} // namespace ostrel
