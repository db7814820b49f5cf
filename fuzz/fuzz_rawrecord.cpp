// The swipe-record decoder on arbitrary lines under arbitrary controller numbers:
// no crash, and every record it accepts has a valid date and time.

#include "monitor/journal.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the controller line (also odd ones), the rest is the record line.
    const QString controller = QString::number(data[0] * 7 - 300).rightJustified(4, u'0');
    const QString line = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto decoded = monitor::decoderawrecord(controller, line);
    if (decoded && (!decoded->date.isValid() || !decoded->dateTime.isValid() || decoded->time.size() != 5))
        std::abort();
    return 0;
}
