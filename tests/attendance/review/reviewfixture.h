#pragma once

// A program folder whose database is laid out as the operator leaves it before
// a review: shifts, persons, a roster refilled and confirmed through the roster
// code, holidays and registrations through their own code, and swipes in the
// swipe-record table.

#include "attendance/review/autoreview.h"
#include "attendance/rules/holidays.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/registrations.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/rules.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "attendance/rules/shifts.h"
#include "monitor/tables.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

#include <QSqlQuery>

// One period of a shift: "HH:MM-HH:MM" with its values.
struct PeriodSpec {
    QString span;
    int rest = 0;
    int mid = 0;
    int overtimeKind = 0; // 0 regular, 1 平日, 2 休息日, 3 法定休息日
    bool straight = false;
    bool noOffPunch = false;
};

// The expected punches of a person in record order, "考勤时间|打卡时间|审定项|审定值|中途加班",
// times as "dd HH:mm".
inline QStringList punchesOf(const QString& person)
{
    QStringList out;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT \"考勤时间\", \"打卡时间\", \"审定项\", \"审定值\", \"中途加班\" FROM "
                                 "\"paiban\" WHERE \"用户编号\" = ? ORDER BY rowid"));
    query.addBindValue(person);
    query.exec();
    const auto t = [](const QVariant& v) { return v.isNull() ? QString() : v.toString().mid(8, 8); };
    while (query.next())
        out << QStringList { t(query.value(0)), t(query.value(1)), query.value(2).toString(), query.value(3).toString(),
            query.value(4).toString() }
                   .join(QLatin1Char('|'));
    return out;
}

// The tables and views the review works on.
inline void declareReviewTables()
{
    shell::declarePeopleTables();
    attendance::rules::declareRulesTables();
    attendance::rules::declareRosterTables();
    monitor::declareMonitorTables();
    attendance::review::declareReviewViews();
}

struct ReviewDatabase : testsupport::TempDatabase {
    ReviewDatabase()
        : TempDatabase({ declareReviewTables })
    {
    }

    // Stores a shift through the shift code: an ordinary shift of the given
    // periods, or a rotation of two or three.
    bool shift(const QString& code, attendance::rules::ShiftKind kind, const QList<PeriodSpec>& periods)
    {
        attendance::rules::ShiftInput in;
        in.code = code;
        in.description = code;
        in.kind = kind;
        in.periods = int(periods.size());
        for (int p = 0; p < periods.size() && p < 3; ++p) {
            const PeriodSpec& s = periods.at(p);
            attendance::rules::PeriodInput& out = in.period[p];
            out.start = QTime::fromString(s.span.left(5), QStringLiteral("HH:mm"));
            out.end = QTime::fromString(s.span.mid(6, 5), QStringLiteral("HH:mm"));
            out.rest = s.rest;
            out.midOvertime = s.mid;
            out.overtime = s.overtimeKind != 0;
            out.overtimeKind = s.overtimeKind == 0 ? 1 : s.overtimeKind;
            out.straight = s.straight;
            out.noOffPunch = s.noOffPunch;
        }
        return attendance::rules::appendShift(attendance::rules::encodeShift(in));
    }
    bool person(const QString& id, const QString& shiftCode)
    {
        return rt::Database::exec(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"用户工号\", "
                                                 "\"部门编号\", \"班别\") VALUES (?, ?, ?, ?, ?)"),
            { id, QString(QStringLiteral("人員") + id), QString(QStringLiteral("G") + id), QStringLiteral(""),
                attendance::rules::shiftCode(shiftCode) });
    }
    // Lays out the roster of `days` days from `start` and confirms it.
    bool roster(const QDate& start, int days)
    {
        return attendance::rules::refillRoster(start, start.addDays(days)).ok && attendance::rules::confirmRoster().ok;
    }
    // A swipe of the person at "yyyy-MM-dd HH:mm".
    bool swipe(const QString& person, const QString& at)
    {
        return rt::Database::exec(QStringLiteral("INSERT INTO %1(\"用户编号\", \"日期\", \"时间\", \"日期时间\", "
                                                 "\"事件类型\") VALUES (?, ?, ?, ?, ?)")
                                      .arg(rt::Database::qualified(QStringLiteral("comeinfo"))),
            { person, at.left(10), at.mid(11, 5), QString(at.left(16) + QStringLiteral(":00")), QStringLiteral("刷卡") });
    }
    bool registration(const QString& person, const QString& kind, const QString& from, const QString& to)
    {
        const QString blank = QStringLiteral("");
        attendance::rules::ShiftPerson p { person, blank, blank, blank, blank, blank, blank };
        const int page = kind == QStringLiteral("加班") ? 2
            : kind == QStringLiteral("出差")            ? 3
            : kind == QStringLiteral("外出")            ? 4
                                                        : 1;
        const qint64 recno = attendance::rules::addRegistration(p, page);
        const auto when = [](const QString& t) { return QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm")); };
        return recno != 0 && attendance::rules::setRegistrationKind(recno, kind)
            && attendance::rules::setRegistrationTime(recno, false, when(from))
            && attendance::rules::setRegistrationTime(recno, true, when(to));
    }
    bool rules(int lateGrace, int earlyGrace, int lateLimit, int earlyLimit, int unit)
    {
        attendance::rules::AttendanceRules r;
        r.lateGrace = lateGrace;
        r.earlyGrace = earlyGrace;
        r.lateLimit = lateLimit;
        r.earlyLimit = earlyLimit;
        r.roundUnit = unit;
        return attendance::rules::writeRules(r);
    }

    // The expected punches of a person in record order (see punchesOf()).
    QStringList punches(const QString& person) const { return punchesOf(person); }
    // Every row of `paiban` with every field, in record order.
    QStringList allPunches() const
    {
        return testsupport::rowsOf(QStringLiteral("SELECT * FROM \"paiban\" ORDER BY rowid"));
    }
};
