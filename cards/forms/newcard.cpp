/*
 * Reads cards at a desktop reader set up from the [Defaults] profile section, on top of the list
 * and reading loop of NewCardScreen. The constructor collects port, speed and reader number and
 * binds the library; a click on the read button builds a fresh IssuerReading from them and runs it
 * until Esc. FrmNewcard1 reuses this with simplified texts, keeps its cards pending until it
 * closes and adds a button for typed numbers.
 */
#include "cards/forms/newcard.h"

#include "devices/exchange.h"
#include "platform/runtime/profile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace cards {

namespace {

NewCardTexts newcardTexts()
{
    NewCardTexts t = NewCardTexts::traditional();
    t.headers[1] = QStringLiteral("卡編號");
    return t;
}

} // namespace

FrmNewcard::FrmNewcard(QWidget* parent)
    : FrmNewcard(QStringLiteral("frmNewcard"), newcardTexts(), Commit::WithEachCard, parent)
{
}

FrmNewcard::FrmNewcard(const QString& objectName, const NewCardTexts& texts, Commit commit, QWidget* parent)
    : NewCardScreen(objectName, texts, commit, parent)
{
    m_readButton = addReadButton(QStringLiteral("cmdReadCard"));
    m_readButton->setVisible(true);
    m_readButton->setEnabled(true);
    connect(m_readButton, &QPushButton::clicked, this, &FrmNewcard::read);
    m_port = QStringLiteral("COM") + rt::iniText(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), 3);
    m_baudRate = devices::configuredBaudRate();
    m_readerNo = int(rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), 3));
    // The reader is reached through the card-issuing-device library under its
    // own aliases; unbound, its port does not open and the reading says so.
    m_reader.bind();
}

void FrmNewcard::read()
{
    // A click that arrives while a reading runs is dropped, as the wait inside the reading still
    // handles events.
    if (reading())
        return;
    IssuerReading reading = IssuerReading::reader(m_reader, m_port, m_baudRate, m_readerNo);
    runReading(reading, m_readButton, true);
}

void FrmNewcard::closeEvent(QCloseEvent* event)
{
    NewCardScreen::closeEvent(event);
    // The base class ignores the close while a reading runs; the library must then stay bound,
    // since that reading still uses it.
    if (event->isAccepted())
        m_reader.release();
}

FrmNewcard1::FrmNewcard1(QWidget* parent)
    : FrmNewcard(QStringLiteral("frmNewcard1"), NewCardTexts::simplified(), Commit::AtClosing, parent)
{
    m_cardNo->setReadOnly(false);
    m_cardNo->setMaxLength(10);
    m_cardNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_cardNo));
    auto* confirmButton = new QPushButton(QStringLiteral("确认"), this);
    confirmButton->setObjectName(QStringLiteral("cmdConfirm"));
    topRow()->insertWidget(topRow()->indexOf(m_cardNo) + 1, confirmButton);
    connect(confirmButton, &QPushButton::clicked, this, &FrmNewcard1::confirm);
}

void FrmNewcard1::confirm()
{
    const QString typed = m_cardNo->text().trimmed();
    if (typed.isEmpty())
        return;
    liftFilter(true);
    // A typed 12345 becomes 0000012345, the ten-digit form that is compared with the stock.
    takeCard(typed.rightJustified(10, QLatin1Char('0')), true);
    liftFilter(false);
    selectRow(-1);
}

} // namespace cards
