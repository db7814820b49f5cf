// The report layout reader on arbitrary text: a layout is read or refused with
// a reason, never a crash.

#include "platform/report/layout.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    report::Layout layout;
    QString error;
    if (!report::parseLayout(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &layout, &error)
        && error.isEmpty())
        std::abort();
    return 0;
}
