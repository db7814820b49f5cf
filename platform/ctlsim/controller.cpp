/*
 * Simulates a door controller that answers request frames. handle screens a frame (silent mode,
 * repeats, password, scripted failures), dispatch carries out the command on the settings, cards,
 * doors, clock, messages and records, and handle encodes the reply. swipe and event append
 * 22-character records to a queue whose front has the serial number firstSerial; the host reads
 * from it, and acknowledge drops what the host has confirmed. A store id goes with the serials, so
 * that an acknowledgement meant for another store is not applied. toJson and fromJson carry this
 * state across runs.
 */
#include "platform/ctlsim/controller.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>

using namespace brellix;

namespace ctlsim {

namespace {

// An empty text passes, so the callers test the length as well.
bool isHex(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

// A card PIN as the registration sends it: 1 to 6 digits, or the filler "FFFFFF" for none.
bool isPin(const std::string& pin)
{
    if (pin == "FFFFFF")
        return true;
    return !pin.empty() && pin.size() <= 6 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expected length of each setting item's text; 0 for an item the controller does not have.
int settingLength(int type)
{
    // Lengths count hex digits, so 2 stands for one byte. WriteSetting demands exactly this
    // length. Numbers in the gaps, such as 5, 9 and 16, fall through to 0 and are refused for
    // reading and writing alike.
    if (type == 1)
        return 6;
    if (type == 3)
        return 8;
    if (type == 2 || type == 4 || type == 6 || type == 7 || type == 8 || (type >= 10 && type <= 15))
        return 2;
    if (type >= 17 && type <= 32)
        return 8;
    if (type >= 65 && type <= 68)
        return 2024;
    return 0;
}

int hexAt(const QString& s, int pos)
{
    // Text that ends before `pos` or is not hex gives -1, which callers use as a range or date
    // error. hexAt("0A1F", 2) is 31.
    bool ok = false;
    const int v = s.mid(pos, 2).toInt(&ok, 16);
    return ok ? v : -1;
}

QString hex2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

QString latin(const std::string& s)
{
    // Latin-1 maps each byte to one character, so sizes checked on the std::string hold for the
    // QString too.
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string str(const QByteArray& b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

} // namespace

QString commandName(uint8_t command)
{
    switch (command) {
    case CmdOpenDoor: return QStringLiteral("OpenDoor");
    case CmdClearAlarm: return QStringLiteral("ClearAlarm");
    case CmdDevReset: return QStringLiteral("DevReset");
    case CmdReadDevAbout: return QStringLiteral("ReadDevAbout");
    case CmdReadTime: return QStringLiteral("ReadTime");
    case CmdWriteTime: return QStringLiteral("WriteTime");
    case CmdWriteSetting: return QStringLiteral("WriteSetting");
    case CmdReadSetting: return QStringLiteral("ReadSetting");
    case CmdSetShowTitle: return QStringLiteral("SetShowTitle");
    case CmdSetShowMessage: return QStringLiteral("SetShowMessage");
    case CmdAddList: return QStringLiteral("AddList");
    case CmdDelList: return QStringLiteral("DelList");
    case CmdClearList: return QStringLiteral("ClearList");
    case CmdReadCardSN: return QStringLiteral("ReadCardSN");
    case CmdStopOpCard: return QStringLiteral("StopOpCard");
    case CmdReadState: return QStringLiteral("ReadState");
    case CmdReadAllRecord: return QStringLiteral("ReadAllRecord");
    case CmdReadRecords: return QStringLiteral("ReadRecord");
    case CmdEndTransfer: return QStringLiteral("EndTransfer");
    default: return QStringLiteral("Unknown");
    }
}

int Controller::dailyDriftSeconds() const
{
    // The setting is a signed byte in hex: "02" gains two seconds a day, and "FE" is 254, which
    // becomes -2 through int8_t. An item not yet written counts as no drift.
    const int v = hexAt(settings.value(15), 0);
    return v < 0 ? 0 : int(int8_t(uint8_t(v)));
}

QDateTime Controller::clock() const
{
    // The clock is the host's time plus a fixed offset plus the drift since it was set. With a
    // drift of 2 seconds a day, 43,200,000 ms (half a day) give 43,200,000 * 2 / 86400 = 1000 ms.
    // A clock that has not been set has no drift, since `since` stays 0.
    const qint64 host = QDateTime::currentMSecsSinceEpoch();
    const qint64 since = clockSetAtMs > 0 ? host - clockSetAtMs : 0;
    const qint64 drift = since * dailyDriftSeconds() / 86400; // ms of error gathered since it was set
    return QDateTime::fromMSecsSinceEpoch(host + clockOffsetMs + drift);
}

void Controller::setClock(const QDateTime& t)
{
    // Offset and start of drift come from the same host reading, so the clock shows `t` at this
    // moment and gathers its error from zero.
    const qint64 host = QDateTime::currentMSecsSinceEpoch();
    clockOffsetMs = t.toMSecsSinceEpoch() - host;
    clockSetAtMs = host;
}

uint32_t Controller::stateBits() const
{
    uint32_t bits = 0;
    if (alarm)
        bits |= 1;
    if (!records.empty())
        bits |= 2;
    if (presentedCard != 0)
        bits |= 4;
    // Doors held open (value 2) show in bits 4 to 7: door 2 gives 16 << 2 = 64. A timed opening
    // (value 1) sets no bit.
    for (int s = 0; s < 4; ++s)
        if (doors[s] == 2)
            bits |= 16u << s;
    return bits;
}

QString Controller::stamp() const
{
    return clock().toString(QStringLiteral("yyMMddHHmm"));
}

QByteArray Controller::swipe(uint32_t serial, int reader, int type)
{
    // A negative type asks the controller to judge the card itself: 3 for a card not in the list,
    // 4 for one past its limit, 5 for a group of 88 or 99, else 0. The limit is tested before the
    // group, so an expired card in group 99 gives 4. Any other type is taken as passed, cut to its
    // last digit.
    if (type < 0) {
        const auto it = cards.find(serial);
        if (it == cards.end()) {
            type = 3;
        } else {
            const Card& c = it->second;
            // The limit holds hex pairs, not decimal ones: "190C1F" is 25, 12, 31 and so 31
            // December 2025. The card still counts on that day itself, because the comparison
            // below is strict. "000000" means no limit.
            const QDate limit(2000 + hexAt(c.limit, 0), hexAt(c.limit, 2), hexAt(c.limit, 4));
            // Two readers share a group entry: 0 and 1 use the first, 6 and 7 the last. The clamp
            // keeps a reader number out of range inside the array.
            const int group = c.groups[std::clamp(reader / 2, 0, 3)];
            if (c.limit != QLatin1String("000000") && limit.isValid() && limit < clock().date())
                type = 4;
            else if (group == 88 || group == 99)
                type = 5;
            else
                type = 0;
        }
    }
    // Layout: type digit, reader digit, ten-digit serial, ten-digit time, 22 characters in all.
    // Card 1234567 at reader 2 with type 0 starts "020001234567". A 32-bit serial has at most ten
    // digits, so right(10) cuts nothing off.
    const QByteArray record = (QString::number(type % 10) + QString::number(std::clamp(reader, 0, 7))
                               + QStringLiteral("%1").arg(serial, 10, 10, QLatin1Char('0')).right(10) + stamp())
                                  .toLatin1();
    // A full store refuses the record, yet the caller still gets it back.
    store22(record);
    return record;
}

bool Controller::store22(const QByteArray& record)
{
    // A full store turns the new record away instead of dropping the oldest, so the serial numbers
    // of unread records keep their meaning.
    if (record.size() != qsizetype(kRecordLength) || records.size() >= kMaxRecords)
        return false;
    // Both live records and those from a state file pass here, which lets toJson write records as
    // plain text.
    if (!std::all_of(record.begin(), record.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return false;
    Record r;
    std::copy(record.begin(), record.end(), r.begin());
    records.push_back(r);
    return true;
}

bool Controller::acknowledge(uint32_t storeId, uint32_t ack, bool& changed)
{
    // With firstSerial 10 and five records, the serials are 10 to 14. An ack of 15 names a record
    // that does not exist and is refused; 12 removes three records and moves firstSerial to 13.
    // The sum is taken in 64 bits so that it cannot wrap.
    if (storeId != store || uint64_t(ack) >= uint64_t(firstSerial) + records.size())
        return false;
    // Already removed by an earlier acknowledgement: repeating one is a success that changes
    // nothing.
    if (firstSerial > ack)
        return true;
    const std::size_t n = std::min<std::size_t>(std::size_t(ack - firstSerial) + 1, records.size());
    records.erase(records.begin(), records.begin() + std::ptrdiff_t(n));
    firstSerial += uint32_t(n);
    changed = changed || n > 0;
    return true;
}

QByteArray Controller::event(const QString& tag, int digit)
{
    // Same 22-character layout as a swipe, with 9 as the type and the tag in place of the card
    // serial. The tag is cut or filled with "!" to ten characters, since store22 refuses any other
    // length.
    const QByteArray record
        = (QStringLiteral("9") + QString::number(std::clamp(digit, 0, 9)) + tag.left(10).leftJustified(10, u'!')
           + stamp())
              .toLatin1();
    store22(record);
    return record;
}

void Controller::factoryReset()
{
    settings.clear();
    cards.clear();
    // With serials 10 to 14 in the store, the next record becomes 15. A late acknowledgement of 12
    // then counts as already done and cannot remove a new record.
    firstSerial += uint32_t(records.size()); // serial numbers go on counting
    records.clear();
    title.clear();
    messages.clear();
    alarm = false;
    std::fill(std::begin(doors), std::end(doors), 0);
    presentedCard = 0;
}

bool Controller::handle(const Frame& request, Bytes& reply, bool& changed)
{
    changed = false;
    // Left before anything is carried out or remembered, so the host sees a timeout and the state
    // stays as it was.
    if (mode == Mode::Silent)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A frame that matches the last one in connection, sequence, command and payload within three
    // seconds gets the stored reply and is not run again. Otherwise a repeated OpenDoor would log
    // a second event, and a repeated ReadCardSN would find the card already taken. The time is not
    // renewed by a repeat, so the window counts from the first frame.
    if (m_last.valid && m_last.connection == request.connection && m_last.sequence == request.sequence
        && m_last.command == request.command && m_last.payload == request.payload && now - m_last.atMs < 3000) {
        reply = m_last.reply; // a repeat: the first one was done, its answer went astray
    } else {
        Bytes data;
        int8_t status = StatusDone;
        const std::string given = requestPassword(request);
        // The order decides which status the host sees: a payload too short for the password field
        // first, then a wrong password, then a scripted failure. The command runs only when all
        // three are passed, so a scripted failure leaves the state untouched. An empty `password`
        // accepts whatever was sent. `failing` can name all commands, one command, or the writing
        // of one setting item.
        if (request.payload.size() < kPasswordLength)
            status = StatusBadArgument;
        else if (!password.isEmpty() && latin(given) != password)
            status = StatusPasswordRefused;
        else if (failing.contains(QStringLiteral("all")) || failing.contains(commandName(request.command))
                 || (request.command == CmdWriteSetting && request.payload.size() > kPasswordLength
                     && failing.contains(QStringLiteral("WriteSetting:%1").arg(request.payload[kPasswordLength]))))
            status = StatusFailed;
        else
            status = dispatch(request, data, changed);
        if (status != StatusDone)
            data.clear();
        reply = encodeFrame(makeReply(request, status, data));
        m_last = { true, request.connection, request.sequence, request.command, request.payload, reply, now };
    }
    // Done after the reply was remembered, so m_last keeps the intact bytes and a repeat sent once
    // the mode has changed gets a good answer. The XOR is with a nonzero value, so the middle byte
    // does change.
    if (mode == Mode::Garble && reply.size() > 6)
        reply[reply.size() / 2] ^= 0x5A;
    return true;
}

int8_t Controller::dispatch(const Frame& request, Bytes& data, bool& changed)
{
    // Commands that answer with data write to `out` and break, to reach the hand-over at the end.
    // Those without data return their status directly. Arguments must be read in the order they
    // have in the payload.
    Reader in(request.payload, kArgumentsOffset);
    Writer out;
    switch (request.command) {
    case CmdOpenDoor: {
        uint32_t code = 0;
        if (!in.u32(code))
            return StatusBadArgument;
        // Codes 0 to 3 open a door for a time, 240 to 243 hold it open. Code 242 is slot 2, sets
        // the door to 2 and logs digit 7; code 2 sets it to 1 and logs digit 5. Type "F" accepts
        // slots 0 and 1 only.
        const bool held = code >= 240 && code <= 243;
        if (!(code <= 3 || held))
            return StatusBadArgument;
        const int slot = int(held ? code - 240 : code);
        if (type == QLatin1String("F") && slot >= 2)
            return StatusBadArgument;
        doors[slot] = held ? 2 : 1;
        static const int timedDigit[4] = { 0, 1, 5, 6 };
        static const int heldDigit[4] = { 2, 3, 7, 8 };
        event(QStringLiteral("!SOFTOPEN!"), held ? heldDigit[slot] : timedDigit[slot]);
        changed = true;
        return StatusDone;
    }
    case CmdClearAlarm:
        alarm = false;
        event(QStringLiteral("!CLRALARM!"), 0);
        changed = true;
        return StatusDone;
    case CmdDevReset:
        factoryReset();
        changed = true;
        return StatusDone;
    case CmdReadDevAbout: {
        const QString about = QStringLiteral("Door controller %1 type %2, firmware 3.10, cards %3, records %4")
                                  .arg(number, type)
                                  .arg(cards.size())
                                  .arg(records.size());
        out.text(str(about.left(70).toLatin1()));
        break;
    }
    case CmdReadTime: {
        const QDateTime t = clock();
        const QDate d = t.date();
        const QTime h = t.time();
        const int weekday = d.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        // Each field is one byte in hex, with the weekday between date and time. Wednesday 31
        // December 2025, 23:59:58 gives "190C1F04173B3A", and CmdWriteTime reads the same layout.
        const QString text = hex2(d.year() % 100) + hex2(d.month()) + hex2(d.day()) + hex2(weekday) + hex2(h.hour())
            + hex2(h.minute()) + hex2(h.second());
        out.text(str(text.toLatin1()));
        break;
    }
    case CmdWriteTime: {
        std::string raw;
        if (!in.text(raw) || raw.size() != 14 || !isHex(latin(raw)))
            return StatusBadArgument;
        const QString t = latin(raw);
        const QDate d(2000 + hexAt(t, 0), hexAt(t, 2), hexAt(t, 4));
        const QTime h(hexAt(t, 8), hexAt(t, 10), hexAt(t, 12));
        // The weekday must be 1 to 7 but is not compared with the date. It is then dropped, as
        // CmdReadTime works it out anew.
        if (!d.isValid() || !h.isValid() || hexAt(t, 6) < 1 || hexAt(t, 6) > 7)
            return StatusBadArgument;
        setClock(QDateTime(d, h));
        changed = true;
        return StatusDone;
    }
    case CmdWriteSetting: {
        uint8_t item = 0;
        std::string raw;
        if (!in.u8(item) || !in.text(raw))
            return StatusBadArgument;
        const QString value = latin(raw).toUpper();
        const int length = settingLength(item);
        // A length of 0 is an item the controller does not have; without that test an empty value
        // would pass for it.
        if (length == 0 || value.size() != length || !isHex(value))
            return StatusBadArgument;
        if (type == QLatin1String("F") && (item == 67 || item == 68))
            return StatusBadArgument;
        // Must come before the new value is stored: clock() still uses the old drift here, and
        // setClock turns the error gathered so far into offset. Stored first, the new rate would
        // apply to the past as well and the clock would jump.
        if (item == 15) // the clock's error counts from the moment it changes
            setClock(clock());
        settings[item] = value;
        changed = true;
        return StatusDone;
    }
    case CmdReadSetting: {
        uint8_t item = 0;
        if (!in.u8(item) || settingLength(item) == 0)
            return StatusBadArgument;
        // An item that has not been written answers with an empty text, not with a default.
        out.text(str(settings.value(item).toLatin1()));
        break;
    }
    case CmdSetShowTitle: {
        std::string raw;
        if (!in.text(raw) || raw.empty() || raw.size() > 150)
            return StatusBadArgument;
        title = bytes(raw);
        changed = true;
        return StatusDone;
    }
    case CmdSetShowMessage: {
        uint32_t card = 0, index = 0;
        std::string period, text;
        if (!in.u32(card) || !in.u32(index) || !in.text(period) || !in.text(text) || period.size() != 20
            || !isHex(latin(period)) || text.size() > 200)
            return StatusBadArgument;
        // Index and card together identify a message. The old one goes first, so a message with
        // text replaces it and one with an empty text just deletes it.
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [&](const Message& m) { return m.index == index && m.card == card; }),
                       messages.end());
        if (!text.empty())
            messages.append(Message { index, card, latin(period).toUpper(), bytes(text) });
        changed = true;
        return StatusDone;
    }
    case CmdAddList: {
        Card c;
        uint8_t g[4];
        std::string pin, limit, name, no;
        if (!in.u32(c.serial) || !in.u8(g[0]) || !in.u8(g[1]) || !in.u8(g[2]) || !in.u8(g[3]) || !in.text(pin)
            || !in.text(limit) || !in.text(name) || !in.text(no))
            return StatusBadArgument;
        if (!isPin(pin) || limit.size() != 6 || !isHex(latin(limit)) || name.size() > 64 || no.size() > 32)
            return StatusBadArgument;
        // `c` is a local card until the checks are over, so a refused group leaves the list as it
        // was. A card with a serial already listed is replaced whole.
        for (int i = 0; i < 4; ++i) {
            if (!(g[i] <= 15 || g[i] == 88 || g[i] == 99))
                return StatusBadArgument;
            c.groups[i] = g[i];
        }
        c.pin = latin(pin);
        c.limit = latin(limit).toUpper();
        c.name = bytes(name);
        c.staffNo = bytes(no);
        cards[c.serial] = c;
        changed = true;
        return StatusDone;
    }
    case CmdDelList: {
        uint32_t serial = 0;
        if (!in.u32(serial))
            return StatusBadArgument;
        if (cards.erase(serial) == 0)
            return StatusNotListed;
        changed = true;
        return StatusDone;
    }
    case CmdClearList:
        cards.clear();
        changed = true;
        return StatusDone;
    case CmdReadCardSN:
        out.u32(presentedCard);
        // Reading takes the card away: the next request gets 0 unless another card was presented,
        // while a repeat of the same frame gets the remembered reply from handle.
        presentedCard = 0;
        break;
    case CmdStopOpCard:
        presentedCard = 0;
        return StatusDone;
    case CmdReadState:
        out.u32(stateBits());
        break;
    case CmdReadAllRecord: {
        uint8_t kind = 0;
        if (!in.u8(kind) || kind != 0)
            return StatusBadArgument;
        // An acknowledgement the host could not have confirmed last time comes first;
        // one for another store is ignored.
        uint32_t storeId = 0, ack = 0;
        // The acknowledgement is optional, but half of one is an error: once anything follows
        // `kind`, both numbers must be there. Store id 0 stands for none.
        if (in.left() > 0 && (!in.u32(storeId) || !in.u32(ack)))
            return StatusBadArgument;
        if (storeId != 0)
            acknowledge(storeId, ack, changed);
        // Built after the acknowledgement, so count and first serial describe what is left in the
        // store.
        out.u32(uint32_t(records.size())).u32(store).u32(firstSerial);
        break;
    }
    case CmdReadRecords:
    case CmdEndTransfer: {
        // Records up to `ack` are on the host's disk and leave the store, no
        // earlier; the reply holds the records from serial `from` on.
        uint32_t storeId = 0, ack = 0, from = 0;
        uint8_t most = 0;
        if (!in.u32(storeId) || !in.u32(ack))
            return StatusBadArgument;
        // CmdEndTransfer carries just the store id and the acknowledgement; the start serial and
        // the count belong to CmdReadRecords.
        if (request.command == CmdReadRecords && (!in.u32(from) || !in.u8(most)))
            return StatusBadArgument;
        // Unlike in CmdReadAllRecord, an acknowledgement that does not fit this store fails the
        // command, and no records are sent.
        if (!acknowledge(storeId, ack, changed))
            return StatusBadArgument;
        if (request.command == CmdEndTransfer)
            return StatusDone;
        // A start before the oldest kept record is raised to it, and the reply names the serial it
        // really begins with. With firstSerial 13 and two records, from 14 gives skip 1 and one
        // record at most; from 20 gives skip 2 and none, so records.size() - skip cannot go below
        // zero.
        const uint32_t first = std::max(from, firstSerial);
        const std::size_t skip = std::min<std::size_t>(first - firstSerial, records.size());
        const std::size_t n = std::min<std::size_t>({ std::size_t(most), kRecordsPerFrame, records.size() - skip });
        out.bytes.reserve(5 + n * kRecordLength);
        out.u32(first).u8(uint8_t(n));
        for (std::size_t i = 0; i < n; ++i)
            out.raw(std::string_view(records[skip + i].data(), kRecordLength));
        break;
    }
    default:
        return StatusUnknownCommand;
    }
    data = std::move(out.bytes);
    return StatusDone;
}

QJsonObject Controller::toJson() const
{
    // Names, staff numbers, title and message texts are raw bytes from the wire and are written as
    // hex, since a JSON string could not hold them unchanged. 32-bit numbers go through qint64 to
    // keep their full range.
    QJsonObject o;
    QJsonObject s;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        s.insert(QString::number(it.key()), it.value());
    o.insert(QStringLiteral("settings"), s);
    QJsonArray cardList;
    for (const auto& [serial, c] : cards) {
        QJsonObject j;
        j.insert(QStringLiteral("serial"), qint64(serial));
        j.insert(QStringLiteral("name"), QString::fromLatin1(c.name.toHex()));
        j.insert(QStringLiteral("staffNo"), QString::fromLatin1(c.staffNo.toHex()));
        j.insert(QStringLiteral("pin"), c.pin);
        j.insert(QStringLiteral("limit"), c.limit);
        j.insert(QStringLiteral("groups"), QJsonArray { c.groups[0], c.groups[1], c.groups[2], c.groups[3] });
        cardList.append(j);
    }
    o.insert(QStringLiteral("cards"), cardList);
    QJsonArray recordList;
    for (const Record& r : records)
        recordList.append(QString::fromLatin1(r.data(), qsizetype(r.size())));
    o.insert(QStringLiteral("records"), recordList);
    o.insert(QStringLiteral("firstSerial"), qint64(firstSerial));
    o.insert(QStringLiteral("store"), qint64(store));
    o.insert(QStringLiteral("clockOffsetMs"), clockOffsetMs);
    o.insert(QStringLiteral("clockSetAtMs"), clockSetAtMs);
    o.insert(QStringLiteral("title"), QString::fromLatin1(title.toHex()));
    QJsonArray messageList;
    for (const Message& m : messages)
        messageList.append(QJsonObject { { QStringLiteral("index"), qint64(m.index) },
                                         { QStringLiteral("card"), qint64(m.card) },
                                         { QStringLiteral("period"), m.period },
                                         { QStringLiteral("text"), QString::fromLatin1(m.text.toHex()) } });
    o.insert(QStringLiteral("messages"), messageList);
    o.insert(QStringLiteral("alarm"), alarm);
    o.insert(QStringLiteral("doors"), QJsonArray { doors[0], doors[1], doors[2], doors[3] });
    o.insert(QStringLiteral("presentedCard"), qint64(presentedCard));
    return o;
}

void Controller::fromJson(const QJsonObject& o)
{
    settings.clear();
    const QJsonObject s = o.value(QStringLiteral("settings")).toObject();
    for (auto it = s.begin(); it != s.end(); ++it)
        settings.insert(it.key().toInt(), it.value().toString());
    cards.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("cards")).toArray()) {
        const QJsonObject j = v.toObject();
        Card c;
        c.serial = uint32_t(j.value(QStringLiteral("serial")).toInteger());
        c.name = QByteArray::fromHex(j.value(QStringLiteral("name")).toString().toLatin1());
        c.staffNo = QByteArray::fromHex(j.value(QStringLiteral("staffNo")).toString().toLatin1());
        c.pin = j.value(QStringLiteral("pin")).toString();
        c.limit = j.value(QStringLiteral("limit")).toString();
        const QJsonArray g = j.value(QStringLiteral("groups")).toArray();
        for (int i = 0; i < 4 && i < g.size(); ++i)
            c.groups[i] = g.at(i).toInt();
        cards[c.serial] = c;
    }
    // Emptied first because store22 appends and tests the size. Records beyond kMaxRecords are
    // refused there too and count as dropped.
    records.clear();
    // A state file is outside input: a record of any other length or with other
    // characters than printable ASCII is left out, so nothing else goes on the wire.
    int dropped = 0;
    for (const QJsonValue& v : o.value(QStringLiteral("records")).toArray())
        if (!store22(v.toString().toLatin1()))
            ++dropped;
    if (dropped > 0)
        qWarning("ctlsim: %d stored records of controller %s are not records of 22 characters and were left out",
                 dropped, qPrintable(number));
    const qint64 first = o.value(QStringLiteral("firstSerial")).toInteger(1);
    // A missing or unusable serial starts again at 1. The upper bound leaves room for counting on
    // within 32 bits.
    firstSerial = first >= 1 && first <= 0x7FFFFFFF ? uint32_t(first) : 1;
    const qint64 storeId = o.value(QStringLiteral("store")).toInteger(0);
    store = storeId > 0 && storeId <= 0xFFFFFFFFLL ? uint32_t(storeId) : 0;
    // Zero cannot serve as an id, since CmdReadAllRecord takes it for "no acknowledgement". The
    // upper bound of bounded() is exclusive, so the new id lies from 1 to 0xFFFFFFFE.
    if (store == 0)
        store = QRandomGenerator::global()->bounded(1u, 0xFFFFFFFFu);
    clockOffsetMs = o.value(QStringLiteral("clockOffsetMs")).toInteger();
    clockSetAtMs = o.value(QStringLiteral("clockSetAtMs")).toInteger();
    title = QByteArray::fromHex(o.value(QStringLiteral("title")).toString().toLatin1());
    messages.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject j = v.toObject();
        messages.append(Message { uint32_t(j.value(QStringLiteral("index")).toInteger()),
                                  uint32_t(j.value(QStringLiteral("card")).toInteger()),
                                  j.value(QStringLiteral("period")).toString(),
                                  QByteArray::fromHex(j.value(QStringLiteral("text")).toString().toLatin1()) });
    }
    alarm = o.value(QStringLiteral("alarm")).toBool();
    const QJsonArray d = o.value(QStringLiteral("doors")).toArray();
    // A short or missing list leaves the remaining doors at 0, so nothing stays from the state
    // before.
    for (int i = 0; i < 4; ++i)
        doors[i] = i < d.size() ? d.at(i).toInt() : 0;
    presentedCard = uint32_t(o.value(QStringLiteral("presentedCard")).toInteger());
}

} // namespace ctlsim
