#pragma once

// New-card intake: card numbers from the serials the reading devices report,
// the card stock's newness test and append, the card-issuing-device library
// bound by name, and one reading session per device.

#include "devices/exchange.h"
#include "platform/runtime/database.h"

#include <QLibrary>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace cards {

// The card number of a serial read at the reader controller: the absolute
// value of the signed serial, 10 digits zero-padded.
QString cardNumberFromControllerSerial(int32_t serial);
// The card number of a serial read at a card-issuing device: the value of its
// low 24 bits, 10 digits zero-padded (at most "0016777215").
QString cardNumberFromIssuerSerial(int32_t serial);

// True when a row of `card` holds exactly this 10-character number.
bool cardInStock(const QString& number);
// Prepares the numbering of `card` and appends a row holding only `卡编号`;
// the database numbers its `序号`. False when the row could not be stored.
bool appendCard(const QString& number, rt::EngineError* error = nullptr);

// The card-issuing-device library's operations, bound from its shared object
// under their own aliases, so that the controller library's bindings stay as
// start-up made them. Unbound, every call fails (open gives -1, others 0).
class IssuerLibrary {
public:
    IssuerLibrary() = default;
    ~IssuerLibrary();
    IssuerLibrary(const IssuerLibrary&) = delete;
    IssuerLibrary& operator=(const IssuerLibrary&) = delete;

    // Binds from `path` (default: libtavrex.so in the program's folder); false
    // when the object or one of its operations is missing.
    bool bind(const QString& path = QString());
    void release();
    bool bound() const { return m_bound; }

    int32_t ZqYSelectDevType(int32_t devType) const;
    int32_t ZqYOpenCommPort(const char* port, int32_t baud) const;
    int32_t ZqYSetTimeOver(int32_t hdc, int32_t devNo, int32_t timeOut) const;
    int32_t ZqYReadCardSN(int32_t hdc, int32_t devNo, int32_t doorNo, int32_t* cardSN) const;
    void ZqYCloseCommPort(int32_t hdc) const;

private:
    std::unique_ptr<QLibrary> m_lib;
    bool m_bound = false;
    int32_t (*m_select)(int32_t) = nullptr;
    int32_t (*m_open)(const char*, int32_t) = nullptr;
    int32_t (*m_timeOver)(int32_t, int32_t, int32_t) = nullptr;
    int32_t (*m_read)(int32_t, int32_t, int32_t, int32_t*) = nullptr;
    void (*m_close)(int32_t) = nullptr;
};

// One reading: started once, asked for a card pass after pass, ended once.
class CardReading {
public:
    enum class Start { Started, PortFailed, Refused };
    virtual ~CardReading() = default;
    // Opens the device; PortFailed asks for the port message, Refused for none.
    virtual Start start() = 0;
    // One pass: the card number read, or nothing when no card answered.
    virtual std::optional<QString> readOnce() = 0;
    // The operator interrupted the reading (before finish()).
    virtual void interrupt() { }
    // Closes the device.
    virtual void finish() = 0;
};

// Reading at the reader controller through the controller library.
class ControllerReading : public CardReading {
public:
    ControllerReading(const devices::CommFields& reader, int baudRate);
    Start start() override;
    std::optional<QString> readOnce() override;
    void interrupt() override;
    void finish() override;

private:
    devices::ControllerExchange m_exchange;
};

// Reading at a card-issuing device: kind 1 (IC, 9600 baud) or 9 (ID, 19200 baud),
// device number 254, card numbers from the serial's low 24 bits.
class IssuerReading : public CardReading {
public:
    IssuerReading(const IssuerLibrary& library, int kind, const QString& port);
    // A reader addressed by its own number on a line of the given speed, whose
    // card numbers are made as at the reader controller (0: no card).
    static IssuerReading reader(const IssuerLibrary& library, const QString& port, int baudRate, int readerNo);
    Start start() override;
    std::optional<QString> readOnce() override;
    void finish() override;

    static constexpr int kDevNo = 254;
    static constexpr int kDoorNo = 0;
    static constexpr int kTimeOut = 20;

private:
    const IssuerLibrary& m_library;
    int m_kind;
    QByteArray m_port;
    int m_baudRate;
    int m_devNo = kDevNo;
    bool m_controllerNumbers = false;
    int32_t m_handle = -1;
};

} // namespace cards
