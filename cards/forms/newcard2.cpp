#include "cards/forms/newcard2.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"

#include <QCloseEvent>
#include <QPushButton>

namespace cards {

FrmNewcard2::FrmNewcard2(QWidget* parent)
    : NewCardScreen(QStringLiteral("frmNewcard2"), NewCardTexts::traditional(), Commit::WithEachCard, parent)
{
    for (int i = 0; i < 3; ++i) {
        m_read[i] = addReadButton(QStringLiteral("cmdReadCard%1").arg(i + 1));
        const int readType = i + 1;
        connect(m_read[i], &QPushButton::clicked, this, [this, readType] { read(readType); });
    }

    // The settings of this opening: the reader controller's `set` row, the
    // device port, the device kind; then the opening step of every device screen.
    m_values.readDefaultController();
    m_readType = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("ReadType"), 1);
    if (m_readType == QLatin1String("1")) {
        m_read[0]->setVisible(true);
        m_read[0]->setEnabled(true);
    } else if (m_readType == QLatin1String("2") || m_readType == QLatin1String("3")) {
        const bool bound = m_issuer.bind();
        QPushButton* button = m_read[m_readType == QLatin1String("2") ? 1 : 2];
        button->setVisible(true);
        button->setEnabled(true);
        if (!bound)
            rt::alert(QStringLiteral("發卡器程序庫無法載入﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
    }
    m_values.open();
}

void FrmNewcard2::read(int readType)
{
    if (reading())
        return;
    if (readType == 1) {
        ControllerReading reading(m_values.defaultController(), m_values.gnBaudRate);
        runReading(reading, m_read[0]);
    } else {
        IssuerReading reading(m_issuer, readType == 3 ? 1 : 9, m_values.gnPort);
        runReading(reading, m_read[readType - 1]);
    }
}

void FrmNewcard2::closeEvent(QCloseEvent* event)
{
    NewCardScreen::closeEvent(event);
    // The issuer's operations were bound under their own aliases; the controller
    // library's bindings were never replaced, so every later exchange reaches it.
    if (event->isAccepted())
        m_issuer.release();
}

} // namespace cards
