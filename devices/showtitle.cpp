#include "devices/showtitle.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "shell/zq.h"

namespace devices {

namespace {

const QString kSection = QStringLiteral("TongYong");
const QString kKey = QStringLiteral("KaoQinJiTitle");

void box(const QString& text, const QString& title)
{
    rt::prompter().beep();
    rt::prompter().messageBox(text, rt::MB_OK | rt::MB_ICONEXCLAMATION, title);
}

} // namespace

QString storedTitle()
{
    return rt::iniText(kSection, kKey, kTitleShownBytes);
}

bool sendTitle(const CommFields& controller, int baudRate, const QString& title)
{
    const QString text = title.trimmed();
    if (text.isEmpty()) {
        box(QStringLiteral("標題不能為空白﹗"), QStringLiteral("錯誤"));
        return false;
    }
    // Sent as it stands, such a character would reach the controller as "?".
    if (const QString lacking = rt::firstUnencodable(text); !lacking.isEmpty()) {
        box(QStringLiteral("標題中的「%1」控制器無法顯示﹗").arg(lacking), QStringLiteral("錯誤"));
        return false;
    }
    // The title is kept in the configuration once sent: one it could not hold is not sent.
    if (!rt::iniCheck(text))
        return false;
    ControllerExchange exchange(controller, baudRate);
    if (!exchange.open()) {
        openFailureMessage().show(controller.number);
        return false;
    }
    const QByteArray sent = rt::encode(text);
    const bool taken = ZqSetShowTitle(exchange.devNo(), sent.constData()) == 1;
    if (taken) {
        box(QStringLiteral("設置標題成功﹗"), QStringLiteral("信息"));
        // The controller has it; only now is it the title offered next time.
        if (!rt::iniWrite(kSection, kKey, text))
            box(QStringLiteral("標題已送出, 但無法寫入設定檔﹗"), QStringLiteral("錯誤"));
    } else {
        commandFailureMessage().show(controller.number);
    }
    exchange.close();
    return taken;
}

} // namespace devices
