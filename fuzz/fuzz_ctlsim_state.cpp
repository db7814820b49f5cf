// The simulator's state file on arbitrary bytes: whatever it holds, the
// controller loads only whole records and sends nothing but them on the wire.

#include "platform/ctlsim/controller.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdlib>

using namespace brellix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ctlsim::Controller c;
    c.number = QStringLiteral("0001");
    c.fromJson(QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))).object());
    for (const auto& r : c.records)
        if (!std::all_of(r.begin(), r.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            std::abort();
    // Hand every record over as a host would: count, then the records from the first serial on.
    Writer all;
    all.u8(0);
    Frame request = makeRequest(1, 0, CmdReadAllRecord, 1, "", all.bytes);
    Bytes reply;
    bool changed = false;
    if (!c.handle(request, reply, changed))
        return 0;
    Writer fetch;
    fetch.u32(c.store).u32(0).u32(c.firstSerial).u8(uint8_t(kRecordsPerFrame));
    request = makeRequest(1, 1, CmdReadRecords, 1, c.password.toStdString(), fetch.bytes);
    c.handle(request, reply, changed);
    QJsonDocument(c.toJson()).toJson();
    return 0;
}
