/*
 * Converts the attendance period between two dates and the fixed-width text kept in the ini file.
 * parseAttendancePeriod cuts the numbers out by byte position, so the format in
 * attendancePeriodText and those positions must change together.
 */
#include "shell/period.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"

namespace shell {

namespace {

int number(const QByteArray& bytes, int from, int length)
{
    // from is 1-based, as the positions are counted.
    bool ok = false;
    const int n = bytes.mid(from - 1, length).toInt(&ok);
    return ok ? n : -1;
}

} // namespace

AttendancePeriod parseAttendancePeriod(const QByteArray& stored)
{
    AttendancePeriod p;
    // Two dates of 10 bytes and a dash of 2 make 22; "無" is shorter and so ends here as an unset
    // period.
    if (stored.size() < 22)
        return p;
    const QDate first(number(stored, 1, 4), number(stored, 6, 2), number(stored, 9, 2));
    const QDate last(number(stored, 13, 4), number(stored, 18, 2), number(stored, 21, 2));
    // Both dates are set or neither, so one bad date discards the whole period.
    if (first.isValid() && last.isValid()) {
        p.first = first;
        p.last = last;
    }
    return p;
}

AttendancePeriod readAttendancePeriod()
{
    // Room for the 22 bytes and a closing zero.
    QByteArray buffer(23, ' ');
    buffer[22] = '\0';
    const int n = rt::getPrivStr(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), QString(), buffer, 23,
                                 rt::iniPath());
    return parseAttendancePeriod(buffer.left(n));
}

QString attendancePeriodText(const QDate& first, const QDate& last)
{
    const QString fmt = QStringLiteral("yyyy/MM/dd");
    return first.toString(fmt) + QStringLiteral("─") + last.toString(fmt);
}

bool writeAttendancePeriod(const QDate& first, const QDate& last)
{
    const QString value = (first.isValid() && last.isValid() && last >= first) ? attendancePeriodText(first, last)
                                                                                : QStringLiteral("無");
    return rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), value);
}

} // namespace shell
