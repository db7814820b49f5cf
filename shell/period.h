#pragma once

#include <QDate>
#include <QString>

// The attendance period of MENJIN.INI [checking-in] KaoQinRiQi: 22 bytes of the
// code page, "YYYY/MM/DD─YYYY/MM/DD", the dates at fixed byte positions, or "無".
namespace shell {

struct AttendancePeriod {
    QDate first;
    QDate last;
    bool isSet() const { return first.isValid() && last.isValid(); }
};

// Reads the period; not set when the key is missing, "無", or its dates are impossible.
AttendancePeriod readAttendancePeriod();
// The period from the 22 stored bytes (bytes 1-4, 6-7, 9-10 and 13-16, 18-19, 21-22).
AttendancePeriod parseAttendancePeriod(const QByteArray& stored);
// Writes the period (first and last day included), or "無" when there is none:
// a date is missing or the last day comes before the first.
bool writeAttendancePeriod(const QDate& first, const QDate& last);
// The stored text of a period: "2026/12/01─2026/12/31".
QString attendancePeriodText(const QDate& first, const QDate& last);

} // namespace shell
