/*
 * Converts the attendance rules between the numbers of AttendanceRules and the eight texts of the
 * INI section. readRules brings the minute values and the rounding unit into range, rulesRefusal
 * compares each grace with its limit, and writeRules stores what rulesValues lists. writeRules
 * does not call rulesRefusal itself, so a caller has to ask for the refusal first.
 */
#include "attendance/rules/rules.h"

#include "platform/runtime/profile.h"

#include <QStringList>

namespace attendance::rules {

namespace {

const QString kReadSection = QStringLiteral("checking-in");

QString key(int n)
{
    return QStringLiteral("lcValue%1").arg(n);
}

int number(int n, int width)
{
    return int(rt::leadingNumber(rt::iniText(kReadSection, key(n), width)));
}

} // namespace

QString ruleMode(int grace, int limit)
{
    if (grace == 0)
        return limit == 0 ? QStringLiteral("0") : QStringLiteral("1");
    return limit == 0 ? QStringLiteral("2") : QStringLiteral("3");
}

AttendanceRules readRules()
{
    AttendanceRules r;
    // Keys 5 and 6 are skipped because they hold the modes, which ruleMode derives again from
    // grace and limit on writing. A stored "900" becomes 720.
    r.lateGrace = qBound(0, number(1, 3), 720);
    r.earlyGrace = qBound(0, number(2, 3), 720);
    r.lateLimit = qBound(0, number(3, 3), 720);
    r.earlyLimit = qBound(0, number(4, 3), 720);
    r.roundUnit = qBound(1, number(7, 2), 60);
    // "0830" is split into hour 8 and minute 30.
    const QString snack = rt::iniText(kReadSection, key(8), 4);
    r.snackHour = int(rt::leadingNumber(snack.left(2)));
    r.snackMinute = int(rt::leadingNumber(snack.mid(2, 2)));
    return r;
}

QString rulesRefusal(const AttendanceRules& r)
{
    // Equal values are refused too: grace 30 with limit 30 fails, while grace 30 with limit 0
    // passes.
    if (r.lateGrace != 0 && r.lateLimit != 0 && r.lateGrace >= r.lateLimit)
        return QStringLiteral("遲到的計算方式不合理﹐請重新設置﹗");
    if (r.earlyGrace != 0 && r.earlyLimit != 0 && r.earlyGrace >= r.earlyLimit)
        return QStringLiteral("早退的計算方式不合理﹐請重新設置﹗");
    return QString();
}

QStringList rulesValues(const AttendanceRules& r)
{
    // The position decides the key, so entry i must stay the text of lcValue(i + 1).
    return { QString::number(r.lateGrace), QString::number(r.earlyGrace), QString::number(r.lateLimit),
        QString::number(r.earlyLimit), ruleMode(r.lateGrace, r.lateLimit), ruleMode(r.earlyGrace, r.earlyLimit),
        QString::number(r.roundUnit),
        QStringLiteral("%1%2").arg(r.snackHour, 2, 10, QLatin1Char('0')).arg(r.snackMinute, 2, 10, QLatin1Char('0')) };
}

bool writeRules(const AttendanceRules& r)
{
    const QStringList values = rulesValues(r);
    bool ok = true;
    for (int i = 0; i < values.size(); ++i)
        ok = rt::iniWrite(kRulesSection, key(i + 1), values.at(i)) && ok;
    return ok;
}

} // namespace attendance::rules
