/*
 * Turns method calls into exchanges with card readers on a serial line. A typical call takes the
 * Exchange guard, sends an address and a command frame through m_link, waits for an ACK or data,
 * and closes the port. Traffic comes back from the serial component through onSerialEvent, which
 * switches the two lamps and emits OnComm, so host code can run in the middle of an exchange;
 * m_exchanging keeps it from starting another one then. Simple commands share ackedCommand or
 * cardSerialCommand, while the others spell out their own reply sequence. CommPort, BaudRate and
 * Slave pass through load and save, and m_dirty tells the container whether they need saving.
 */
#include "cardreader/ostrel.h"

#include "cardreader/errors.h"
#include "cardreader/hexcodec.h"
#include "cardreader/qtserialcomponent.h"

#include "platform/runtime/codepage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace ostrel {

namespace {

// The width is the sum of the row: the second lamp starts at 480, its icon takes 240 and its
// caption 180, which gives 900. Changing a figure in the constructor means changing this one too.
constexpr int kWidthTwips = 900;
constexpr int kHeightTwips = 240;
// CommEvent value that ReadAllRecord sets before it announces the count and each record; other
// events carry the code given by the serial component.
constexpr short kTransferEvent = 3000;

const QStringList& speeds()
{
    // Speeds are compared as text, so a spelling such as "09600" does not match.
    static const QStringList list = { QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("9600"),
        QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("28800") };
    return list;
}

// Leading and trailing blanks removed (blanks only, not other white space).
QString trimBlanks(const QString& text)
{
    // The kept text is the half-open range first to last. For "  ab " that is 2 to 4, so two
    // characters are copied; for blanks alone both ends meet and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QPixmap lampIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so the area outside the circle has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    // The margin of 1.5 on each side (1.5 + 13 = 14.5 of 16) leaves room for the smoothed outline,
    // which would otherwise be cut at the edge.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

com::VariantBool vb(bool value)
{
    return com::toVariantBool(value);
}

// The byte value of a Variant, as a conversion to Byte gives it: numbers are
// rounded, and anything outside 0-255 or not a number is refused.
quint8 variantToByte(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A byte array is refused even if it holds digits, which QVariant would convert. A string such
    // as "12" is accepted as 12.
    if (!ok || value.typeId() == QMetaType::QByteArray)
        raiseControlError(com::CTL_E_TYPEMISMATCH);
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested after rounding, so 255.4 passes as 255 while 255.5 becomes 256 and
    // overflows.
    const double rounded = std::nearbyint(number);
    if (rounded < 0 || rounded > 255)
        raiseControlError(com::CTL_E_OVERFLOW);
    return quint8(rounded);
}

} // namespace

// Marks the control as exchanging for the length of one method call; a second
// exchange started from the host's event handler meanwhile is refused.
class Ostrel::Exchange {
public:
    explicit Exchange(Ostrel& control)
        : m_control(control)
    {
        // When this raises, the constructor has not finished and the destructor does not run, so
        // the flag of the outer exchange stays set.
        if (control.m_exchanging)
            raiseBusy();
        control.m_exchanging = true;
    }
    // Runs on each way out of the method, exceptions included, so a failed exchange does not leave
    // the control busy.
    ~Exchange() { m_control.m_exchanging = false; }

private:
    Ostrel& m_control;
};

Ostrel::Ostrel(QWidget* parent)
    : QWidget(parent)
    , m_serial(std::make_unique<QtSerialComponent>())
    , m_link(*this)
{
    setObjectName(QStringLiteral("Ostrel"));
    // Twips per pixel. At 96 dpi this is 1440 / 96 = 15, so px(240) is 16 and px(480) is 32.
    const double tpp = double(com::twipsPerInch) / logicalDpiX();
    const auto px = [tpp](int twips) { return int(std::lround(twips / tpp)); };
    const QPixmap red = lampIcon(QColor(220, 30, 30));
    const QPixmap green = lampIcon(QColor(30, 190, 60));
    const QString captions[2] = { QStringLiteral("收"), QStringLiteral("发") };
    for (int i = 0; i < 2; ++i) {
        const int left = px(i * 480);
        // The red and the green icon of a lamp lie on the same spot; which of them is visible
        // shows the state.
        for (QLabel** slot : { &m_notConnected[i], &m_connected[i] }) {
            auto* icon = new QLabel(this);
            const bool isGreen = slot == &m_connected[i];
            icon->setObjectName(isGreen ? QStringLiteral("imgConnected") : QStringLiteral("imgNotConnected"));
            icon->setProperty("Index", i);
            icon->setPixmap(isGreen ? green : red);
            icon->setScaledContents(true);
            icon->setToolTip(QStringLiteral("Toggles Port"));
            icon->setGeometry(left, 0, px(240), px(240));
            *slot = icon;
        }
        auto* caption = new QLabel(captions[i], this);
        caption->setObjectName(i == 0 ? QStringLiteral("lblReceive") : QStringLiteral("lblSend"));
        QFont font = caption->font();
        font.setPixelSize(qMax(8, px(180)));
        caption->setFont(font);
        // Centres the caption beside its icon: at 96 dpi the top is (16 - 12) / 2 = 2.
        caption->setGeometry(left + px(240), (px(240) - px(180)) / 2, px(180), px(180));
    }
    // Called directly because setLamp leaves the icons alone while the control is not visible, as
    // is the case here.
    showLampIcons();
    fixSize();
    // The handler holds a bare pointer to this control, so it has to be removed before the control
    // goes away; the destructor does that.
    m_serial->setEventHandler([this](int code) { onSerialEvent(code); });
}

Ostrel::~Ostrel()
{
    if (m_serial) {
        // Detached before closing, because closing may still send waiting bytes and so report
        // events, which must not emit OnComm from a control being destroyed.
        m_serial->setEventHandler({});
        if (m_serial->isOpen())
            m_serial->setOpen(false);
    }
}

// --- properties ---------------------------------------------------------------

short Ostrel::commPort() const
{
    return short(m_serial->commPort());
}

void Ostrel::setCommPort(short port)
{
    // The number may not change under a running exchange, which opens and closes the port itself.
    if (m_exchanging)
        raiseBusy();
    // If the component refuses the number, the exception leaves here before the control is marked
    // as changed or the site is told.
    m_serial->setCommPort(port);
    propertyChanged(QStringLiteral("CommPort"));
}

void Ostrel::setInfor(const QString& text)
{
    m_infor = text;
    propertyChanged(QStringLiteral("Infor"));
}

void Ostrel::setBaudRate(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    if (!speeds().contains(trimmed))
        return;
    m_baudRate = trimmed;
    propertyChanged(QStringLiteral("BaudRate"));
}

void Ostrel::setSlave(uchar address)
{
    if (!userMode())
        raiseControlError(com::CTL_E_SETNOTPERMITTED);
    m_slave = address;
    propertyChanged(QStringLiteral("Slave"));
}

void Ostrel::propertyChanged(const QString& name)
{
    // Set before the site is called, so a site that asks isDirty from its callback already gets
    // true.
    m_dirty = true;
    if (m_site)
        m_site->onPropertyChanged(name);
}

bool Ostrel::userMode() const
{
    // Without a site the control counts as running, so code that uses it outside a container may
    // set Slave and call WriteSetting.
    return !m_site || m_site->ambientUserMode();
}

// --- container side -----------------------------------------------------------

void Ostrel::initNew()
{
    // Fields are set directly instead of through the setters, so the site hears nothing and the
    // control starts unmodified. The port number belongs to the serial component and stays as it
    // is.
    m_infor.clear();
    m_commEvent = 0;
    m_baudRate = QStringLiteral("9600");
    m_slave = 0;
    m_dirty = false;
}

void Ostrel::load(const com::PropertyBag& bag)
{
    bool ok = false;
    // The defaults 2, 9600 and 0 have to agree with those in save, so that a missing entry loads
    // as the value save treats as the default.
    const int port = bag.read(QStringLiteral("CommPort"), 2).toInt(&ok);
    // Only the range of a short is tested here, since commPort returns one; the serial component
    // applies its own narrower range in setCommPort.
    if (!ok || port < -32768 || port > 32767)
        raiseControlError(com::CTL_E_TYPEMISMATCH);
    m_serial->setCommPort(port);
    m_baudRate = bag.read(QStringLiteral("BaudRate"), QStringLiteral("9600")).toString();
    m_slave = variantToByte(bag.read(QStringLiteral("Slave"), 0));
    m_dirty = false;
}

void Ostrel::save(com::PropertyBag& bag, bool clearDirty)
{
    // Infor and CommEvent are results of exchanges and are not saved.
    bag.write(QStringLiteral("CommPort"), int(m_serial->commPort()), 2);
    bag.write(QStringLiteral("BaudRate"), m_baudRate, QStringLiteral("9600"));
    bag.write(QStringLiteral("Slave"), int(m_slave), 0);
    // With clearDirty false the caller gets a copy while the control still counts as unsaved.
    if (clearDirty)
        m_dirty = false;
}

void Ostrel::setExtent(const QSize& twips)
{
    // The control always keeps the size of its lamp row: height first, then width.
    Q_UNUSED(twips);
    fixSize();
}

QSize Ostrel::extent() const
{
    // The reverse of the conversion in fixSize: 60 pixels at 96 dpi give 60 * 15 = 900 twips.
    const double tpp = double(com::twipsPerInch) / logicalDpiX();
    return QSize(int(std::lround(width() * tpp)), int(std::lround(height() * tpp)));
}

void Ostrel::fixSize()
{
    const double tpp = double(com::twipsPerInch) / logicalDpiX();
    setFixedHeight(int(std::lround(kHeightTwips / tpp)));
    setFixedWidth(int(std::lround(kWidthTwips / tpp)));
}

// --- serial component -----------------------------------------------------------

void Ostrel::setSerialComponent(std::unique_ptr<SerialComponent> component)
{
    // The link may be in the middle of using the present component, which the assignment below
    // would destroy.
    if (m_exchanging)
        raiseBusy();
    if (m_serial) {
        // The old component loses its handler first, so that events raised by closing it do not
        // reach the control.
        m_serial->setEventHandler({});
        if (m_serial->isOpen())
            m_serial->setOpen(false);
    }
    // The new component must not be null, because the next line already uses it.
    m_serial = std::move(component);
    m_serial->setEventHandler([this](int code) { onSerialEvent(code); });
}

rt::Clock& Ostrel::linkClock()
{
    // A clock given through setLinkClock comes first; resetting it to null brings back the
    // runtime's clock. The control does not own it.
    return m_clock ? *m_clock : rt::clock();
}

void Ostrel::onSerialEvent(int code)
{
    // Stored before OnComm is emitted, so that the host's handler reads the code of this very
    // event.
    m_commEvent = short(code);
    // The lamps exclude each other: receiving turns lamp 0 green and lamp 1 red, sending the
    // reverse. Other codes leave both alone but are still announced.
    if (code == SerialComponent::EvReceive) {
        setLamp(0, true);
        setLamp(1, false);
    } else if (code == SerialComponent::EvSend) {
        setLamp(1, true);
        setLamp(0, false);
    }
    Q_EMIT OnComm();
}

void Ostrel::setLamp(int index, bool green)
{
    m_green[index] = green;
    if (isVisible()) {
        m_connected[index]->setVisible(green);
        m_notConnected[index]->setVisible(!green);
    }
}

void Ostrel::showLampIcons()
{
    for (int i = 0; i < 2; ++i) {
        m_connected[i]->setVisible(m_green[i]);
        m_notConnected[i]->setVisible(!m_green[i]);
    }
}

void Ostrel::showEvent(QShowEvent* event)
{
    showLampIcons();
    QWidget::showEvent(event);
}

bool Ostrel::lampGreen(int index) const
{
    return m_green[index];
}

void Ostrel::showLampsRed()
{
    setLamp(0, false);
    setLamp(1, false);
}

void Ostrel::yieldToHost()
{
    // Runs the host's waiting events, which may call back into this control. An exchange started
    // that way is refused by the Exchange guard.
    QCoreApplication::processEvents();
}

// --- exchanges ------------------------------------------------------------------

void Ostrel::request(quint8 address, const QString& commandHex, const QString& dataHex)
{
    const QByteArray frame = buildFrame(commandHex, dataHex);
    // The address is a parameter rather than m_slave because WriteAllDevTime sends to 0xFF.
    m_link.sendAddress(address);
    m_link.writeFrame(frame);
}

bool Ostrel::ackedCommand(const QString& commandHex, const QString& dataHex)
{
    request(m_slave, commandHex, dataHex);
    // Any byte other than ACK counts as a refusal. A link error is not caught here and reaches the
    // caller of the public method.
    const bool accepted = m_link.receiveByte(kReplyMs) == ACK;
    m_link.closePort();
    return accepted;
}

bool Ostrel::cardSerialCommand(const QString& commandHex, const QString& dataHex, QString& cardsn)
{
    request(m_slave, commandHex, dataHex);
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        return false;
    }
    // Assigned only after the ACK, so a refused command leaves the caller's text untouched. The
    // card's serial number is 4 bytes, the 8 hex digits that SetSelectCard takes.
    cardsn = m_link.receiveFrame(4, kReplyMs);
    m_link.closePort();
    return true;
}

// Works in two stages: the text command first, then the single byte in `no`, which is only read. A
// refusal of the first gives false, a refusal of the second raises 2001.
short Ostrel::SetModel(uchar& no)
{
    Exchange exchange(*this);
    m_link.sendAddress(m_slave);
    if (!m_link.sendTextCommand(QStringLiteral("04"), QStringLiteral("MODEL"), kReplyMs))
        return vb(false);
    m_link.reopenPort();
    const bool accepted = m_link.sendBytesAcked(QByteArray(1, char(no)), 1);
    // The answer is kept while the port is closed, so that the error below leaves no open port
    // behind.
    m_link.closePort();
    if (!accepted)
        raiseCommError(2001);
    return vb(true);
}

QString Ostrel::About()
{
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("01"), QString());
    // The reply begins with its size and has no ACK before it, unlike the one in ReadSN.
    const QString hex = m_link.receiveSizedFrame();
    const QString text = hexToText(hex);
    m_link.closePort();
    return text;
}

QVariant Ostrel::ReadStatus()
{
    Exchange exchange(*this);
    m_link.sendAddress(m_slave);
    // A single zero byte takes the place of a command frame. ReadState does the same exchange but
    // turns a missing reply into false, while here the error reaches the caller.
    m_link.sendByte(0x00);
    const quint8 status = m_link.receiveByte(kStatusMs);
    m_link.closePort();
    return QVariant::fromValue<uchar>(status);
}

short Ostrel::ReadTime(QString& time)
{
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("07"), QString());
    // Read into a local first, so `time` changes only once all 7 bytes are in and the port is
    // closed. No ACK precedes them; failure shows as an exception, not as false.
    const QString value = m_link.receiveFrame(7, kReplyMs);
    m_link.closePort();
    time = value;
    return vb(true);
}

short Ostrel::WriteTime(const QString& time)
{
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("05"), time));
}

void Ostrel::WriteAllDevTime(const QString& time)
{
    Exchange exchange(*this);
    // Sent to address 0xFF instead of m_slave, and no reply is read, so the caller cannot learn
    // whether a device took the time.
    request(0xFF, QStringLiteral("06"), time);
    m_link.closePort();
}

short Ostrel::ReadCard(uchar addr, QString& Data, QString& cardsn)
{
    // Addresses run from 0 to 63. The test stands before the guard, so a bad address gives false
    // even while another exchange is running.
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("84"), byteToHex(addr));
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        return vb(false);
    }
    // The device sends the card's serial number before the 16 data bytes, so the two reads cannot
    // change places.
    cardsn = m_link.receiveFrame(4, kReplyMs);
    Data = m_link.receiveFrame(16, kReplyMs);
    m_link.closePort();
    return vb(true);
}

short Ostrel::ReadValueBlock(uchar addr, int& value, QString& cardsn)
{
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("86"), byteToHex(addr));
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        return vb(false);
    }
    cardsn = m_link.receiveFrame(4, kReplyMs);
    const QString hex = m_link.receiveFrame(4, kReplyMs);
    // Parsed as unsigned and then reinterpreted, because negative values have the top bit set:
    // FFFFFFFE is read as 4294967294 and becomes -2. A signed parse would fail on it.
    value = qint32(hex.toUInt(nullptr, 16));
    m_link.closePort();
    return vb(true);
}

short Ostrel::WriteValueBlock(uchar addr, int value, QString& cardsn)
{
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    // The address digits come before the value in the frame. IncrementCard and DecrementCard use
    // the same layout and differ only in the command number.
    return vb(cardSerialCommand(QStringLiteral("87"), byteToHex(addr) + longToHex(value), cardsn));
}

short Ostrel::IncrementCard(uchar addr, int value, QString& cardsn)
{
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    return vb(cardSerialCommand(QStringLiteral("88"), byteToHex(addr) + longToHex(value), cardsn));
}

short Ostrel::DecrementCard(uchar addr, int value, QString& cardsn)
{
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    return vb(cardSerialCommand(QStringLiteral("89"), byteToHex(addr) + longToHex(value), cardsn));
}

short Ostrel::SetKey(const QString& key)
{
    const QString trimmed = trimBlanks(key);
    // The 14 digits are what SetOperationKey builds for the same command 81: two for the mode
    // byte, then 12 for the key.
    if (trimmed.size() != 14 || !isHexText(trimmed))
        return vb(false);
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("81"), trimmed));
}

QVariant Ostrel::ClearKey()
{
    Exchange exchange(*this);
    // Boxed as a short, so the Variant holds the same COM Boolean values that the other methods
    // return.
    return QVariant::fromValue<short>(vb(ackedCommand(QStringLiteral("82"), QString())));
}

short Ostrel::SetSelectCard(const QString& cardsn)
{
    const QString trimmed = trimBlanks(cardsn);
    // Eight hex digits are the 4 bytes of a card's serial number, as ReadCardSN delivers it.
    if (trimmed.size() != 8 || !isHexText(trimmed))
        return vb(false);
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("83"), trimmed));
}

short Ostrel::SetOperationKey(uchar mode, const QString& key)
{
    const QString trimmed = trimBlanks(key);
    // Modes run from 0 to 15, and the key is 6 bytes in hex. Anything else is refused before the
    // line is touched.
    if (mode >= 16 || trimmed.size() != 12 || !isHexText(trimmed))
        return vb(false);
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("81"), byteToHex(mode) + trimmed));
}

short Ostrel::SetTimeOver(uchar time)
{
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("8B"), byteToHex(time)));
}

// Four members of the interface that have no exchange behind them.
short Ostrel::ReadRecordTotal(QString&)
{
    return vb(false);
}

short Ostrel::ReadFirstRecord(QString&)
{
    return vb(false);
}

short Ostrel::ReadNextRecord(QString&)
{
    return vb(false);
}

short Ostrel::WriteStatus(QString&)
{
    return vb(false);
}

short Ostrel::WriteCard(uchar addr, const QString& Data, QString& cardsn)
{
    if (addr >= 64)
        return vb(false);
    Exchange exchange(*this);
    // Data is not examined here; if no frame can be built from it, request fails before the
    // address is sent.
    return vb(cardSerialCommand(QStringLiteral("85"), byteToHex(addr) + Data, cardsn));
}

short Ostrel::ReadCardSN(QString& cardsn)
{
    Exchange exchange(*this);
    return vb(cardSerialCommand(QStringLiteral("8A"), QString(), cardsn));
}

short Ostrel::ReadSN(QString& SN)
{
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("02"), QString());
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        return vb(false);
    }
    // Here the sized text follows an ACK. SN is assigned last, so a failure on the way leaves it
    // unchanged.
    const QString text = hexToText(m_link.receiveSizedFrame());
    m_link.closePort();
    SN = text;
    return vb(true);
}

short Ostrel::WriteSN(const QString& SN)
{
    // The device keeps at most 16 characters; a longer number is refused rather
    // than reported as written.
    if (SN.size() > 16)
        return vb(false);
    Exchange exchange(*this);
    // Three steps follow, each of which the device must acknowledge: the command, the length byte
    // and the text. A refusal raises 2001 after closing the port; false is returned only for a
    // number that is too long.
    request(m_slave, QStringLiteral("03"), QString());
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        raiseCommError(2001);
    }
    const int length = int(SN.size());
    // The length sent includes the closing zero byte: for "AB12" it is 5, followed by four
    // characters and the zero. An empty number sends 1 and then the zero alone.
    if (!m_link.sendBytesAcked(QByteArray(1, char(length + 1)), 1)) {
        m_link.closePort();
        raiseCommError(2001);
    }
    QByteArray block = rt::encode(SN).left(length);
    block.append('\0');
    if (!m_link.sendBytesAcked(block, int(block.size()))) {
        m_link.closePort();
        raiseCommError(2001);
    }
    m_link.closePort();
    return vb(true);
}

short Ostrel::ReadAllRecord(uchar DataTypeID)
{
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("8D"), byteToHex(DataTypeID));
    if (m_link.receiveByte(kReplyMs) != ACK) {
        m_link.closePort();
        return vb(false);
    }
    // The device's ACK is answered with one, and so is the length byte; the count and the records
    // are then read without further answers.
    m_link.sendByte(ACK);
    // Length of one record in bytes, the same for the whole transfer.
    const int length = m_link.receiveByte(kReplyMs);
    m_link.sendByte(ACK);
    const QString count = m_link.receiveFrame(2, kRecordMs);
    // Stored straight into the property: the transfer is no change for the container to save.
    m_infor = count;
    m_commEvent = kTransferEvent;
    // The first OnComm carries the count in Infor, the later ones a record each. The handler must
    // take the text at once, since the next record overwrites it.
    Q_EMIT OnComm();
    // Two bytes in hex, so "0012" means 18 records. With zero the loop is skipped and the host
    // sees only the count.
    const uint records = count.toUInt(nullptr, 16);
    for (uint i = 0; i < records; ++i) {
        m_infor = m_link.receiveFrame(length, kRecordMs);
        // Set again for each record, because serial events arriving in between store their own
        // codes in m_commEvent.
        m_commEvent = kTransferEvent;
        Q_EMIT OnComm();
        // Lets the host repaint and handle input during a long transfer.
        yieldToHost();
    }
    m_link.closePort();
    return vb(true);
}

short Ostrel::AddBlackList(const QString& no)
{
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("8E"), no));
}

short Ostrel::DelBlackList(const QString& no)
{
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("8F"), no));
}

short Ostrel::ClearBlackList()
{
    Exchange exchange(*this);
    return vb(ackedCommand(QStringLiteral("90"), QString()));
}

short Ostrel::ReadState(uchar& state)
{
    Exchange exchange(*this);
    m_link.sendAddress(m_slave);
    m_link.sendByte(0x00);
    // The sending stands outside the try block, so a failure to send still raises; only a failed
    // reply becomes false with state 0.
    try {
        const quint8 value = m_link.receiveByte(kStatusMs);
        m_link.closePort();
        state = value;
        return vb(true);
    } catch (const com::ComError&) {
        // This member reports a silent device as a plain failure.
        state = 0;
        m_link.closePort();
        return vb(false);
    }
}

short Ostrel::ReadSetting(uchar Set_Type, QString& value)
{
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("0A"), byteToHex(Set_Type));
    try {
        const int length = m_link.receiveByte(kReplyMs);
        // A first byte above 80 is not taken as a length: the setting counts as unavailable and
        // nothing more is read.
        if (length > 80) {
            value.clear();
            m_link.closePort();
            return vb(false);
        }
        const QString read = m_link.receiveFrame(length, kReplyMs);
        m_link.closePort();
        value = read;
        return vb(true);
    } catch (const com::ComError&) {
        // This member reports a failed reply as a plain failure.
        value.clear();
        m_link.closePort();
        return vb(false);
    }
}

short Ostrel::WriteSetting(const QVariant& Set_Type, const QString& value)
{
    if (!userMode())
        raiseControlError(com::CTL_E_SETNOTSUPPORTEDATRUNTIME);
    // Converted before the guard and the request, so an unusable type such as 300 raises an
    // overflow without any traffic on the line.
    const quint8 type = variantToByte(Set_Type);
    Exchange exchange(*this);
    request(m_slave, QStringLiteral("0B"), byteToHex(type) + value);
    try {
        const bool accepted = m_link.receiveByte(kReplyMs) == ACK;
        m_link.closePort();
        return vb(accepted);
    } catch (const com::ComError&) {
        // This member reports a silent device as a plain failure.
        m_link.closePort();
        return vb(false);
    }
}

} // namespace ostrel
