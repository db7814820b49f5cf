#pragma once

// One simulated controller: what it holds and how it answers a request frame.
// No input or output here; the site feeds it frames and stores its state.

#include "platform/brellix/codec.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <array>
#include <deque>
#include <map>

namespace ctlsim {

struct Card {
    uint32_t serial = 0;
    QByteArray name; // as sent, in the program's code page
    QByteArray staffNo;
    QString pin;
    QString limit; // validity yymmdd as 6 hex digits
    int groups[4] = { 88, 88, 88, 88 };
};

struct Message {
    uint32_t index = 0;
    uint32_t card = 0;
    QString period; // 20 hex digits
    QByteArray text;
};

class Controller {
public:
    enum class Mode { Normal, Silent, Garble };

    QString number; // "0000" to "0254"
    QString type = QStringLiteral("A"); // "A" four doors, "F" two
    QString password; // empty: every password is taken
    QString link; // "net" or "serial"
    QString ip;
    int port = 0; // serial port number of its bus

    QMap<int, QString> settings; // by SetType, door records at 65 to 68
    std::map<uint32_t, Card> cards;
    // One stored record: 22 printable ASCII characters, kept in place (no
    // allocation of its own), so that a transfer of many thousands of records
    // costs the simulator no more than copying them.
    using Record = std::array<char, brellix::kRecordLength>;
    std::deque<Record> records; // the record store, oldest first
    // Every record gets the next serial number when it is stored; the oldest one
    // held has `firstSerial`, the others follow without a gap. `store` names this
    // record store, so that an acknowledgement meant for another is never applied.
    uint32_t firstSerial = 1;
    uint32_t store = 0;
    qint64 clockOffsetMs = 0; // controller clock minus host clock when it was set
    qint64 clockSetAtMs = 0; // host time (ms since epoch) when it was set
    QByteArray title;
    QList<Message> messages;
    bool alarm = false;
    int doors[4] = { 0, 0, 0, 0 }; // 0 closed, 1 opened for its open time, 2 held open
    uint32_t presentedCard = 0;

    // Behaviour set through the control channel (not stored).
    Mode mode = Mode::Normal;
    QSet<QString> failing; // "all", a command name, or "WriteSetting:<n>"

    uint8_t address() const { return uint8_t(number.toInt()); }

    // Answers one request; false when the controller stays silent. `changed` is
    // set when stored state changed.
    bool handle(const brellix::Frame& request, brellix::Bytes& reply, bool& changed);

    // The controller's clock now: its set time moved on by the host's clock and
    // by its daily error (setting item 15).
    QDateTime clock() const;
    void setClock(const QDateTime& t);
    // Bits of ReadState: 1 alarm, 2 records waiting, 4 a card at the reader, 16 << s door s held open.
    uint32_t stateBits() const;

    // Appends a card record for `serial` at reader `reader`; its type follows the card
    // list unless `type` is given. Returns the 22-character record.
    QByteArray swipe(uint32_t serial, int reader, int type = -1);
    QByteArray event(const QString& tag, int digit);
    // Stores a record of 22 ASCII characters; false for anything else or when the store is full.
    bool store22(const QByteArray& record);
    void factoryReset();

    // The most records a controller holds; further ones are not stored.
    static constexpr std::size_t kMaxRecords = 1000000;

    QJsonObject toJson() const;
    void fromJson(const QJsonObject& o);

private:
    int8_t dispatch(const brellix::Frame& request, brellix::Bytes& data, bool& changed);
    QString stamp() const; // yymmddhhmm of the clock
    int dailyDriftSeconds() const;
    // Removes the records up to serial `ack` of store `storeId`; false when the
    // store is another or `ack` names a record not yet stored.
    bool acknowledge(uint32_t storeId, uint32_t ack, bool& changed);

    // The last request and its reply, to answer a repeat of it on the same
    // connection without doing it twice.
    struct Last {
        bool valid = false;
        uint32_t connection = 0;
        uint8_t sequence = 0;
        uint8_t command = 0;
        brellix::Bytes payload;
        brellix::Bytes reply;
        qint64 atMs = 0;
    } m_last;
};

QString commandName(uint8_t command);

} // namespace ctlsim
