/*
 * Translates between date-times and the controllers' clock text, and reads or sets the clocks of
 * chosen controllers. clockTime is strict and gives an invalid time for text it cannot accept,
 * while clockReadingText formats whatever it is given for display. runClock does its work in a
 * callback that runOverControllers calls with an exchange, whose devNo addresses the library's
 * read and write calls.
 */
#include "devices/clock.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/prompter.h"
#include "shell/conversions.h"
#include "shell/zq.h"


namespace devices {

namespace {

// Seven fields of two digits; the buffers add one character for the closing zero.
constexpr int kClockTextLength = 14;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString hexByte(int value)
{
    return shell::dectohex(quint64(value)).rightJustified(2, QLatin1Char('0'));
}

} // namespace

int weekdayCode(const QDate& date)
{
    // Qt numbers Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and the code into 1;
    // Saturday becomes 7.
    return date.dayOfWeek() % 7 + 1; // the date's Monday = 1 .. Sunday = 7
}

QString weekdayName(int code)
{
    static const QStringList names{QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                                   QStringLiteral("星期六")};
    return code >= 1 && code <= 7 ? names.at(code - 1) : QStringLiteral("XXXXXX");
}

// The clock text keeps only the year modulo 100 and clockTime adds 2000, so 1999 would come back
// as 2099. Callers check the date here before they build a text to send.
bool clockCanHold(const QDate& date)
{
    return date.isValid() && date >= QDate(2000, 1, 1) && date <= QDate(2099, 12, 31);
}

QString clockText(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return hexByte(d.year() % 100) + hexByte(d.month()) + hexByte(d.day()) + hexByte(weekdayCode(d))
           + hexByte(t.hour()) + hexByte(t.minute()) + hexByte(t.second());
}

QDateTime clockTime(const QString& clock)
{
    if (clock.size() != kClockTextLength)
        return QDateTime();
    // The weekday, v[3], has to be hexadecimal like the rest but is not compared with the date.
    int v[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        v[i] = clock.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok)
            return QDateTime();
    }
    const QDate date(2000 + v[0], v[1], v[2]);
    const QTime time(v[4], v[5], v[6]);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

QDateTime readClock(const char* devNo)
{
    // The buffer starts zeroed and the length is capped at 14, so a short answer ends at its first
    // zero and is then refused by clockTime for its size.
    char buffer[kClockTextLength + 1] = {};
    if (ZqReadTime(devNo, buffer) != 1)
        return QDateTime();
    return clockTime(QString::fromLatin1(buffer, qstrnlen(buffer, kClockTextLength)));
}

QString clockReadingText(const QString& clock)
{
    // No validity check here: the operator sees the fields as they decode, and a weekday code of 9
    // shows as "XXXXXX".
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = int(shell::hextodec(clock.mid(i * 2, 2)));
    return QStringLiteral("20") + twoDigits(v[0]) + QStringLiteral("年") + twoDigits(v[1]) + QStringLiteral("月")
           + twoDigits(v[2]) + QStringLiteral("日") + QLatin1Char(' ') + weekdayName(v[3]) + QLatin1Char(' ')
           + twoDigits(v[4]) + QStringLiteral("時") + twoDigits(v[5]) + QStringLiteral("分") + twoDigits(v[6])
           + QStringLiteral("秒");
}

int runClock(const QStringList& items, const ClockRun& run)
{
    QList<CommFields> fields;
    for (const QString& item : items)
        fields << fieldsFromControllerItem(item);
    // Counted inside the callback through its reference capture.
    int set = 0;
    RunHooks hooks;
    hooks.select = run.select;
    runOverControllers(fields, run.baudRate, Variant::standard(), [&](ControllerExchange& exchange) {
        const QString number = exchange.fields().number;
        // In this callback false reports a communication failure, and true means the controller is
        // done with, whether or not its clock was set.
        if (run.readFirst) {
            char buffer[kClockTextLength + 1] = {};
            if (ZqReadTime(exchange.devNo(), buffer) != 1)
                return false; // the standard communication-failure message
            const QString read = QString::fromLatin1(buffer, qstrnlen(buffer, kClockTextLength));
            const int answer = rt::prompter().messageBox(QStringLiteral("[") + number + QStringLiteral("]號機內時間為﹕")
                                                             + clockReadingText(read) + QStringLiteral("\n\n您是否需要校準﹖"),
                                                         rt::MB_YESNO + rt::MB_ICONINFORMATION,
                                                         QStringLiteral("校準機內時間"));
            if (answer != rt::ID_YES)
                return true; // left as it is; not a failure
        }
        // The PC's time is read when the text is built, once for date and time.
        const QDateTime now = rt::clock().now();
        // Checked for each controller just before its write, with the same `now` that is sent, so
        // the date tested is the date written.
        if (!clockCanHold(now.date())) {
            rt::prompter().messageBox(QStringLiteral("門禁控制器時鐘的設置範圍為﹕2000/01/01─2099/12/31。"),
                                      rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
            return true;
        }
        // The write is not confirmed by the controllers; its result is not looked at.
        ZqWriteTime(exchange.devNo(), clockText(now).toLatin1().constData());
        // Counts writes sent; controllers that did not answer the read, were declined or met the
        // range message are left out.
        ++set;
        return true;
    }, hooks);
    return set;
}

} // namespace devices
