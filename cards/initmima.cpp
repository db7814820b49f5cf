/*
 * Reads and writes the protected initial card PIN.
 */
#include "cards/initmima.h"

#include "platform/runtime/protect.h"

namespace cards {

namespace {
const QString kSection = QStringLiteral("Defaults");
const QString kKey = QStringLiteral("InitMiMa");
}

QString initialPin()
{
    // Cutting comes before trimming, so leading blanks count towards the six characters.
    return rt::iniProtected(kSection, kKey, 6).left(6).trimmed();
}

bool storeInitialPin(const QString& pin)
{
    return rt::iniWriteProtected(kSection, kKey, pin.trimmed());
}

} // namespace cards
