/*
 * Opens the base class's masked entry dialog with the initial PIN already in the box, and passes
 * the text handed to store() on to storeInitialPin(), returning its result.
 */
#include "cards/forms/initmima.h"

#include "cards/initmima.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace cards {

FrmInitmima::FrmInitmima(QWidget* parent)
    : devices::MaskedEntryDialog(QStringLiteral("frmInitmima"), QStringLiteral("設置初始密碼"),
        QStringLiteral("初始密碼﹕"), QStringLiteral("0-9"), QStringLiteral("初始密碼未能保存﹗"), parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    m_entry->setText(initialPin());
    // Sized before it is centred, because the position is worked out from rect().
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool FrmInitmima::store(const QString& text)
{
    return storeInitialPin(text);
}

} // namespace cards
