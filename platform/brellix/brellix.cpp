// The library's 26 functions over one connection: the serial bus or the network
// controller named by each command. Every function catches everything: no
// exception crosses into the caller, and a failure is a result.

#include "platform/brellix/brellix.h"
#include "platform/brellix/codec.h"
#include "platform/brellix/config.h"
#include "platform/brellix/exchange.h"
#include "platform/brellix/transport.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

using namespace brellix;

namespace {

enum class Link { Closed, Serial, Net };

// A record transfer. Records are acknowledged by serial number, and only those
// the caller has confirmed as kept: a record counts as kept once the caller asks
// for the next one (or, after the last, asks once more), unless the caller holds
// the transfer's records and confirms them itself with KeepRecords.
struct Transfer {
    bool open = false;
    uint8_t address = 0;
    std::string controller; // key of the controller (see controllerKey)
    uint32_t store = 0; // the controller's record store
    uint32_t count = 0; // records announced
    uint32_t first = 0; // serial of the first of them
    uint32_t asked = 0; // records asked for so far
    uint32_t handed = 0; // records handed to the caller
    uint32_t from = 0; // serial of the next record to ask for
    uint32_t lastHanded = 0; // serial of the record the caller holds now
    uint32_t kept = 0; // serial of the last record the caller confirmed; below the first: none
    uint32_t acked = 0; // the acknowledgement last carried by a request that was answered
    bool hold = false; // HoldRecords: asking for a record confirms nothing
    // The record requests on their way: what each acknowledges, and which records it asks for.
    struct Asked {
        uint32_t ack = 0;
        uint32_t from = 0;
        uint8_t most = 0;
    };
    std::deque<Asked> posted;
    uint32_t received = 0; // records taken in from replies so far
    // The records of the reply in hand, as they came: one after another, 22 bytes each.
    Bytes batch;
    std::size_t batchAt = 0; // offset of the next record to hand over
    uint32_t batchSerial = 0; // serial of the record at batchAt
    std::size_t buffered() const { return (batch.size() - batchAt) / kRecordLength; }
    // The reply after the one in hand, taken as soon as it had come whole, so
    // that the request after it could go out at once: its records, the serial
    // of the first, and whether it was a good reply (a bad one ends the records
    // there, when the caller comes to it).
    bool nextTaken = false;
    bool nextGood = false;
    Bytes next;
    uint32_t nextSerial = 0;
};

// An acknowledgement that no reply confirmed, settled at the next transfer from
// the same controller: the records it names are kept on the host's disk.
struct PendingAck {
    uint32_t store = 0;
    uint32_t serial = 0;
};

struct State {
    Link link = Link::Closed;
    Config config;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<Exchange> exchange;
    int netPort = 0;
    std::string netIp; // the controller the TCP connection leads to
    std::string portName; // "COMn" of the serial link
    std::string password;
    bool autoGb = false;
    uint32_t connection = 0; // this opening's identity in every frame
    Transfer transfer;
    std::map<std::string, PendingAck> pending;
};

std::mutex g_mutex;
State g;

// A fresh identity for each opening, so that no controller ever takes a request
// of this connection for the repeat of another connection's.
uint32_t newConnectionId()
{
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device() };
        return std::mt19937(seed);
    }();
    uint32_t id = 0;
    while (id == 0)
        id = uint32_t(generator());
    return id;
}

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopback(const std::string& ip)
{
    in_addr a {};
    return ::inet_pton(AF_INET, ip.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Big5 bytes to GBK bytes, one character at a time; what has no GBK form becomes
// "?". The result is never longer than the source.
std::string big5ToGbk(const std::string& source)
{
    iconv_t cd = ::iconv_open("GBK", "BIG5");
    if (cd == iconv_t(-1))
        return source;
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        const std::size_t width = i + 1 < source.size() ? 2 : 1;
        char in[2] = { source[i], width == 2 ? source[i + 1] : '\0' };
        char result[8];
        char* inPtr = in;
        char* outPtr = result;
        std::size_t inLeft = width;
        std::size_t outLeft = sizeof result;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && inLeft == 0
            && std::size_t(outPtr - result) <= width)
            out.append(result, std::size_t(outPtr - result));
        else
            out.push_back('?');
        i += width;
    }
    ::iconv_close(cd);
    return out;
}

std::string outgoingText(const char* text)
{
    const std::string s = text ? text : "";
    return g.autoGb ? big5ToGbk(s) : s;
}

void dropConnection()
{
    g.exchange.reset();
    g.transport.reset();
    g.netIp.clear();
}

int sendRaw(uint8_t command, uint8_t address, const Bytes& arguments, Bytes& data)
{
    if (!g.exchange)
        return 0;
    const int status = g.exchange->transact(command, address, g.password, arguments, data);
    if (g.exchange->broken())
        dropConnection();
    return status;
}

// The reply to a request sent ahead; 0 when none came or the link is gone.
int finishPosted(Bytes& data)
{
    data.clear();
    if (!g.exchange || !g.exchange->posted())
        return 0;
    const int status = g.exchange->finish(data);
    if (g.exchange->broken())
        dropConnection();
    return status;
}

// Which controller an acknowledgement belongs to: the network address, or the
// serial port and bus address.
std::string controllerKey(const std::string& devNo, uint8_t address)
{
    if (g.link == Link::Net)
        return "net:" + devNo;
    return "serial:" + g.portName + ":" + std::to_string(address);
}

// Sends record requests ahead, as many as the link carries at once, for the
// records not yet asked for; each acknowledges what the caller has kept so far.
void askAhead(Transfer& t)
{
    while (g.exchange && t.asked < t.count && g.exchange->outstanding() < g.exchange->depth()) {
        Transfer::Asked a { t.kept, t.from, uint8_t(std::min<uint32_t>(kRecordsPerFrame, t.count - t.asked)) };
        Writer w;
        w.u32(t.store).u32(a.ack).u32(a.from).u8(a.most);
        if (!g.exchange->post(CmdReadRecords, t.address, g.password, w.bytes))
            return;
        t.posted.push_back(a);
        t.asked += a.most;
        t.from += a.most;
    }
}

// Takes the replies still owed to the requests sent ahead; an answered one
// confirms the acknowledgement it carried.
void settlePosted(Transfer& t)
{
    Bytes data;
    while (!t.posted.empty()) {
        const Transfer::Asked a = t.posted.front();
        t.posted.pop_front();
        if (finishPosted(data) == StatusDone)
            t.acked = std::max(t.acked, a.ack);
    }
}

// Where a reply's records begin: after the serial of the first and their number.
constexpr std::size_t kBatchHeader = 5;

// Takes the reply of the oldest record request into `batch` (its records from
// kBatchHeader on) and the serial of its first record into `serial`; false
// when none came or it is not a reply to what was asked.
bool takeBatch(Transfer& t, Bytes& batch, uint32_t& serial)
{
    if (t.posted.empty())
        return false;
    const Transfer::Asked a = t.posted.front();
    t.posted.pop_front();
    if (finishPosted(batch) != StatusDone)
        return false;
    t.acked = std::max(t.acked, a.ack);
    Reader r(batch);
    uint32_t first = 0;
    uint8_t n = 0;
    if (!r.u32(first) || !r.u8(n) || n == 0 || n > a.most || first < a.from
        || r.left() < std::size_t(n) * kRecordLength)
        return false;
    batch.resize(kBatchHeader + std::size_t(n) * kRecordLength);
    serial = first;
    t.received += n;
    if (first != a.from || n != a.most) {
        // Not the records asked for (the controller held fewer): what was
        // asked after them is asked again from where this reply ends.
        settlePosted(t);
        t.asked = t.received;
        t.from = first + n;
    }
    return true;
}

// Acknowledges the records the caller confirmed and ends the transfer. An
// acknowledgement that gets no answer is kept for the next transfer from that controller.
void endTransfer()
{
    Transfer& t = g.transfer;
    if (!t.open)
        return;
    Bytes data;
    settlePosted(t);
    if (t.kept != t.acked) {
        Writer w;
        w.u32(t.store).u32(t.kept);
        if (sendRaw(CmdEndTransfer, t.address, w.bytes, data) == StatusDone)
            t.acked = t.kept;
        else
            g.pending[t.controller] = PendingAck { t.store, t.kept };
    }
    g.transfer = Transfer();
}

// Makes the connection ready for the controller `devNo` and gives its address byte.
bool target(const char* devNo, uint8_t& address)
{
    const std::string dev = trimmed(devNo);
    if (g.link == Link::Serial) {
        if (dev.empty() || dev.size() > 4 || dev.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int n = std::stoi(dev);
        if (n > 254)
            return false;
        address = uint8_t(n);
        return g.exchange != nullptr;
    }
    if (g.link == Link::Net) {
        // Off this machine only when the site's settings allow it.
        if (g.config.loopbackOnly && !isLoopback(dev))
            return false;
        address = kNetAddress;
        if (g.exchange && g.netIp == dev)
            return true;
        endTransfer();
        dropConnection();
        auto transport = connectTcp(dev, g.netPort, g.config.timing.connectMs);
        if (!transport)
            return false;
        g.transport = std::move(transport);
        g.exchange = std::make_unique<Exchange>(*g.transport, g.config.timing, g.connection);
        g.netIp = dev;
        return true;
    }
    return false;
}

// One command to the controller `devNo`: its status, or 0 when it could not be reached.
int command(const char* devNo, uint8_t cmd, const Bytes& arguments, Bytes& data)
{
    data.clear();
    if (g.transfer.open)
        endTransfer();
    uint8_t address = 0;
    if (!target(devNo, address))
        return 0;
    return sendRaw(cmd, address, arguments, data);
}

int command(const char* devNo, uint8_t cmd, const Bytes& arguments = {})
{
    Bytes data;
    return command(devNo, cmd, arguments, data);
}

// Copies at most `length` characters of `text` and a NUL into `buffer`.
void fill(char* buffer, const std::string& text, std::size_t length)
{
    const std::size_t n = std::min(text.size(), length);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

template <typename F>
int32_t guarded(F&& body)
{
    try {
        std::lock_guard lock(g_mutex);
        return body();
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

int32_t OpenCommPort(const char* lpszPortNum, int32_t dwBaudRate)
{
    return guarded([&]() -> int32_t {
        if (g.link != Link::Closed)
            return -1; // one connection at a time
        const std::string port = upper(trimmed(lpszPortNum));
        Config config = loadConfig(configPath());
        // What outlives one opening: the password, the code-page switch and the
        // acknowledgements still to be settled.
        const std::string password = g.password;
        const bool autoGb = g.autoGb;
        auto pending = std::move(g.pending);
        auto reset = [&](Link link) {
            g = State();
            g.link = link;
            g.config = config;
            g.password = password;
            g.autoGb = autoGb;
            g.pending = std::move(pending);
            g.connection = newConnectionId();
        };
        if (port == "NET") {
            if (dwBaudRate <= 0 || dwBaudRate > 65535) {
                g.pending = std::move(pending);
                return 0;
            }
            reset(Link::Net);
            g.netPort = dwBaudRate;
            return 1;
        }
        g.pending = std::move(pending);
        if (port.size() < 4 || port.size() > 6 || port.compare(0, 3, "COM") != 0
            || port.find_first_not_of("0123456789", 3) != std::string::npos || port[3] == '0')
            return 0;
        const int n = std::stoi(port.substr(3));
        if (n < 1 || n > 255)
            return 0;
        auto transport = openSerial(config.portPath(n), dwBaudRate);
        if (!transport)
            return 0;
        pending = std::move(g.pending);
        reset(Link::Serial);
        g.portName = port;
        g.transport = std::move(transport);
        g.exchange = std::make_unique<Exchange>(*g.transport, g.config.timing, g.connection);
        return 1;
    });
}

void CloseCommPort(void)
{
    guarded([]() -> int32_t {
        endTransfer();
        dropConnection();
        g.link = Link::Closed;
        return 1;
    });
}

int32_t SetNetPWD(const char* pPWD)
{
    return guarded([&]() -> int32_t {
        g.password = std::string(pPWD ? pPWD : "").substr(0, kPasswordLength);
        return 1;
    });
}

int32_t AutoBIG5ToGB(const char* pSource, char* pTarget)
{
    return guarded([&]() -> int32_t {
        if (!pSource || !pTarget)
            return 0;
        const std::string out = big5ToGbk(pSource);
        std::memcpy(pTarget, out.c_str(), out.size() + 1);
        return 1;
    });
}

int32_t SetAutoBIG5ToGB(int32_t nAuto)
{
    return guarded([&]() -> int32_t {
        g.autoGb = nAuto != 0;
        return 1;
    });
}

int32_t OpenDoor(const char* DevNo, int32_t CtrNo)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.u32(uint32_t(CtrNo));
        return command(DevNo, CmdOpenDoor, w.bytes);
    });
}

int32_t ClearAlarm(const char* DevNo)
{
    return guarded([&]() -> int32_t { return command(DevNo, CmdClearAlarm); });
}

int32_t DevReset(const char* DevNo)
{
    return guarded([&]() -> int32_t { return command(DevNo, CmdDevReset); });
}

int32_t ReadDevAbout(const char* DevNo, char* pAout)
{
    return guarded([&]() -> int32_t {
        if (!pAout)
            return 0;
        Bytes data;
        const int status = command(DevNo, CmdReadDevAbout, {}, data);
        std::string text;
        if (status == StatusDone && !Reader(data).text(text))
            return 0;
        if (status == StatusDone)
            fill(pAout, text, 70);
        return status;
    });
}

int32_t ReadTime(const char* DevNo, char* pTime)
{
    return guarded([&]() -> int32_t {
        if (!pTime)
            return 0;
        Bytes data;
        const int status = command(DevNo, CmdReadTime, {}, data);
        std::string text;
        if (status == StatusDone && !Reader(data).text(text))
            return 0;
        if (status == StatusDone)
            fill(pTime, text, 14);
        return status;
    });
}

int32_t WriteTime(const char* DevNo, const char* pTime)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.text(pTime ? pTime : "");
        return command(DevNo, CmdWriteTime, w.bytes);
    });
}

int32_t WriteSetting(const char* DevNo, int32_t SetType, const char* pSetting)
{
    return guarded([&]() -> int32_t {
        if (SetType < 0 || SetType > 255)
            return StatusBadArgument;
        Writer w;
        w.u8(uint8_t(SetType)).text(pSetting ? pSetting : "");
        return command(DevNo, CmdWriteSetting, w.bytes);
    });
}

int32_t ReadSetting(const char* DevNo, int32_t SetType, char* pSetting)
{
    return guarded([&]() -> int32_t {
        if (!pSetting || SetType < 0 || SetType > 255)
            return 0;
        Writer w;
        w.u8(uint8_t(SetType));
        Bytes data;
        const int status = command(DevNo, CmdReadSetting, w.bytes, data);
        std::string text;
        if (status == StatusDone && !Reader(data).text(text))
            return 0;
        if (status == StatusDone)
            fill(pSetting, text, kSettingBuffer);
        return status;
    });
}

int32_t SetShowTitle(const char* DevNo, const char* pInfo)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.text(outgoingText(pInfo));
        return command(DevNo, CmdSetShowTitle, w.bytes);
    });
}

int32_t SetShowMessage(const char* DevNo, const char* pMsg, const char* pCtr, int32_t CardSN, int32_t Index)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.u32(uint32_t(CardSN)).u32(uint32_t(Index)).text(pCtr ? pCtr : "").text(outgoingText(pMsg));
        return command(DevNo, CmdSetShowMessage, w.bytes);
    });
}

int32_t AddList(const char* DevNo, int32_t CardSN, const char* pName, const char* pNo, const char* pPIN,
                const char* pLimitTime, int32_t Door1App, int32_t Door2App, int32_t Door3App, int32_t Door4App)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.u32(uint32_t(CardSN));
        for (int32_t app : { Door1App, Door2App, Door3App, Door4App })
            w.u8(app >= 0 && app <= 255 ? uint8_t(app) : uint8_t(255));
        w.text(pPIN ? pPIN : "").text(pLimitTime ? pLimitTime : "").text(outgoingText(pName)).text(pNo ? pNo : "");
        return command(DevNo, CmdAddList, w.bytes);
    });
}

int32_t DelList(const char* DevNo, int32_t CardSN)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.u32(uint32_t(CardSN));
        return command(DevNo, CmdDelList, w.bytes);
    });
}

int32_t ClearList(const char* DevNo)
{
    return guarded([&]() -> int32_t { return command(DevNo, CmdClearList); });
}

int32_t ReadCardSN(const char* DevNo, int32_t* pCardSN)
{
    return guarded([&]() -> int32_t {
        if (!pCardSN)
            return 0;
        Bytes data;
        const int status = command(DevNo, CmdReadCardSN, {}, data);
        uint32_t sn = 0;
        if (status == StatusDone && !Reader(data).u32(sn))
            return 0;
        if (status == StatusDone)
            *pCardSN = int32_t(sn);
        return status;
    });
}

int32_t StopOpCard(const char* DevNo)
{
    return guarded([&]() -> int32_t { return command(DevNo, CmdStopOpCard); });
}

int32_t ReadState(const char* DevNo, int32_t* pState)
{
    return guarded([&]() -> int32_t {
        if (!pState)
            return 0;
        Bytes data;
        const int status = command(DevNo, CmdReadState, {}, data);
        uint32_t state = 0;
        if (status == StatusDone && !Reader(data).u32(state))
            return 0;
        if (status == StatusDone)
            *pState = int32_t(state);
        return status;
    });
}

int32_t ReadAllRecord(const char* DevNo, int32_t RecordType, int32_t* pRecordCount)
{
    return guarded([&]() -> int32_t {
        if (!pRecordCount || RecordType < 0 || RecordType > 255)
            return 0;
        if (g.transfer.open)
            endTransfer();
        uint8_t address = 0;
        if (!target(DevNo, address))
            return 0;
        const std::string key = controllerKey(trimmed(DevNo), address);
        Writer w;
        w.u8(uint8_t(RecordType));
        const auto pending = g.pending.find(key);
        if (pending != g.pending.end())
            w.u32(pending->second.store).u32(pending->second.serial);
        Bytes data;
        const int status = sendRaw(CmdReadAllRecord, address, w.bytes, data);
        uint32_t count = 0, store = 0, first = 0;
        if (status == StatusDone && !Reader(data).u32(count))
            return 0;
        if (status != StatusDone)
            return status;
        Reader rest(data, 4);
        if (!rest.u32(store) || !rest.u32(first))
            store = first = 0;
        if (pending != g.pending.end())
            g.pending.erase(pending); // settled, or meant for a store this controller no longer has
        *pRecordCount = int32_t(count);
        if (count > 0 && store != 0 && first != 0) {
            Transfer& t = g.transfer;
            t = Transfer();
            t.open = true;
            t.address = address;
            t.controller = key;
            t.store = store;
            t.count = count;
            t.first = first;
            t.from = first;
            t.kept = first - 1;
            t.acked = first - 1;
        }
        return status;
    });
}

int32_t ReadRecord(char* pRecord)
{
    return guarded([&]() -> int32_t {
        Transfer& t = g.transfer;
        if (!pRecord || !t.open)
            return 0;
        // Asking for the next record says the one handed over before is kept.
        if (t.handed > 0 && !t.hold)
            t.kept = t.lastHanded;
        if (t.handed >= t.count) {
            endTransfer();
            return 0;
        }
        if (t.buffered() == 0) {
            if (t.nextTaken) {
                t.nextTaken = false;
                if (!t.nextGood)
                    return 0;
                std::swap(t.batch, t.next);
                t.batchSerial = t.nextSerial;
            } else {
                askAhead(t);
                if (!takeBatch(t, t.batch, t.batchSerial)) {
                    t.batch.clear(); // nothing of it is handed over
                    t.batchAt = 0;
                    return 0;
                }
            }
            t.batchAt = kBatchHeader;
            // The next requests go out now and travel while the caller stores this reply's records.
            askAhead(t);
            // Should the reply after this one be here already, it is taken too, and
            // its request's place on the way goes to the next request at once.
            if (!t.posted.empty() && g.exchange && g.exchange->depth() > 1 && g.exchange->replyWaiting()) {
                t.nextGood = takeBatch(t, t.next, t.nextSerial);
                t.nextTaken = true;
                askAhead(t);
            }
        }
        std::memcpy(pRecord, t.batch.data() + t.batchAt, kRecordLength);
        pRecord[kRecordLength] = '\0';
        t.lastHanded = t.batchSerial++;
        t.batchAt += kRecordLength;
        ++t.handed;
        return 1;
    });
}

int32_t ReadRecordMark(int32_t* pStore, int32_t* pFirstSerial)
{
    return guarded([&]() -> int32_t {
        if (!pStore || !pFirstSerial)
            return 0;
        const Transfer& t = g.transfer;
        *pStore = t.open ? int32_t(t.store) : 0;
        *pFirstSerial = t.open ? int32_t(t.first) : 0;
        return t.open ? 1 : 0;
    });
}

int32_t HoldRecords(void)
{
    return guarded([&]() -> int32_t {
        if (!g.transfer.open)
            return 0;
        g.transfer.hold = true;
        return 1;
    });
}

int32_t KeepRecords(const char* DevNo, int32_t Store, int32_t Serial)
{
    return guarded([&]() -> int32_t {
        Writer w;
        w.u32(uint32_t(Store)).u32(uint32_t(Serial));
        return command(DevNo, CmdEndTransfer, w.bytes);
    });
}

} // extern "C"
