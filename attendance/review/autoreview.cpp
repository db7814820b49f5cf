#include "attendance/review/autoreview.h"

#include "attendance/review/punchrows.h"
#include "attendance/review/verdicts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/period.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace attendance::review {

namespace {

const QString kSection = QStringLiteral("checking-in");
const QString kPeriodTable = QStringLiteral("comeinfo1_period");

// The values of a shift as the review passes them, one per segment.
struct ShiftValues {
    int kind = 0; // 1-3 ordinary, 4 two-shift and 5 three-shift rotation, 0 none
    int rest[3] = {};
    int mid[3] = {};
    QString word[3]; // overtime verdict word, empty for none
    QString exempt[3]; // `下班免打卡` part
    QString straight; // `直落加班`, whole
};

QString part(const QStringList& parts, int k)
{
    return parts.value(k).trimmed();
}

ShiftValues shiftValues(const QString& type, const QString& rest, const QString& mid, const QString& overtime,
    const QString& exempt, const QString& straight)
{
    ShiftValues v;
    const QChar k = type.isEmpty() ? QChar() : type.at(0);
    v.kind = (k >= QLatin1Char('1') && k <= QLatin1Char('5')) ? k.digitValue() : 0;
    const QStringList r = rest.split(QLatin1Char('-')), m = mid.split(QLatin1Char('-')),
                      o = overtime.split(QLatin1Char('-')), x = exempt.split(QLatin1Char('-'));
    for (int i = 0; i < 3; ++i) {
        v.rest[i] = int(rt::leadingNumber(part(r, i)));
        v.mid[i] = int(rt::leadingNumber(part(m, i)));
        const QString code = part(o, i);
        v.word[i] = code == QLatin1String("1") ? verdict::Overtime
            : code == QLatin1String("2")       ? verdict::RestOvertime
            : code == QLatin1String("3")       ? verdict::LegalOvertime
                                               : QString();
        v.exempt[i] = part(x, i);
    }
    v.straight = straight.trimmed();
    return v;
}

// Rows of the expected punches that one roster row of each kind has.
int rowsOfKind(int kind)
{
    static const int rows[] = { 0, 2, 4, 6, 4, 6 };
    return kind >= 0 && kind <= 5 ? rows[kind] : 0;
}

struct RosterRow {
    QString person;
    QString dayText;
    QDate day;
    QString code;
    bool holidayWork = false;
    Instant time[8];
};

// The swipes that one punch window holds: how many, the earliest and the latest.
struct Window {
    Instant from = kNoTime;
    Instant to = kNoTime;
    int count = 0;
    Instant earliest = kNoTime;
    Instant latest = kNoTime;
    bool holds(Instant t) const { return t >= from && t <= to; }
    void add(Instant t)
    {
        if (count++ == 0) {
            earliest = latest = t;
        } else {
            earliest = std::min(earliest, t);
            latest = std::max(latest, t);
        }
    }
};

// The late and early punch of a middle window with its midpoint.
void pickMiddle(const Window& w, Instant midpoint, SegmentInput& in)
{
    if (w.count == 1) {
        const int role = w.earliest <= midpoint ? 2 : 3;
        in.lTime[role] = true;
        in.dTimeVal[role] = w.earliest;
    } else if (w.count >= 2) {
        in.lTime[2] = in.lTime[3] = true;
        in.dTimeVal[2] = w.earliest;
        in.dTimeVal[3] = w.latest;
    }
}

// The swipes of a sorted block that lie from `from` to `to`, both included:
// only these can fall into a day's windows.
std::pair<const Instant*, const Instant*> within(const QVector<Instant>& swipes, Instant from, Instant to)
{
    const Instant* all = swipes.constData();
    const Instant* begin = std::lower_bound(all, all + swipes.size(), from);
    const Instant* end = std::upper_bound(begin, all + swipes.size(), to);
    return { begin, end };
}

void setPunch(SegmentInput& in, int role, Instant t)
{
    in.lTime[role] = true;
    in.dTimeVal[role] = t;
}

class Walk {
public:
    Walk(const SwipeBlocks& swipes, const ReviewRules& rules, ReviewResult& result)
        : m_swipes(swipes)
        , m_rules(rules)
        , m_result(result)
    {
    }

    bool load();
    void run(const rules::Progress& progress);
    void store();

private:
    void fail(const RosterRow& r, const QString& reason) { m_result.failures.append({ r.person, r.day, reason }); }
    bool resetRow(qint64 recno, const QString& person, Instant scheduled, const RowWrite& extra = {});
    void holiday(const RosterRow& r, const ShiftValues& shift);
    void ordinary(const RosterRow& r, const ShiftValues& shift, const QVector<Instant>& swipes);
    void rotation(const RosterRow& r, const ShiftValues& shift, const QVector<Instant>& swipes);
    SegmentInput input(const RosterRow& r, const ShiftValues& shift, int segment, int firstTime) const;
    void judge(const RosterRow& r, const SegmentInput& in, qint64 at);

    const SwipeBlocks& m_swipes;
    const ReviewRules& m_rules;
    ReviewResult& m_result;
    PaibanRows m_rows;
    QHash<QString, ShiftValues> m_shifts;
    QSet<QDate> m_holidays;
    QHash<QString, QList<Registration>> m_leaves;
    QList<RosterRow> m_roster;
    qint64 lnR = 1;
};

bool Walk::load()
{
    QString error;
    if (!m_rows.load(&error)) {
        m_result.error = error;
        return false;
    }
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    // A day's shift is the first live row of its code.
    if (!query.exec(
            QStringLiteral("SELECT \"班别\", \"类型\", \"中途休息\", \"中途加班\", \"加班标记\", \"下班免打卡\", "
                           "\"直落加班\" FROM %1 ORDER BY rowid")
                .arg(rt::Database::qualified(QStringLiteral("planwork"))))) {
        m_result.error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        const QString code = rules::shiftCode(query.value(0).toString());
        if (!m_shifts.contains(code))
            m_shifts.insert(code,
                shiftValues(query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                    query.value(4).toString(), query.value(5).toString(), query.value(6).toString()));
    }
    if (!query.exec(
            QStringLiteral("SELECT \"日期\" FROM %1").arg(rt::Database::qualified(QStringLiteral("holiday"))))) {
        m_result.error = query.lastError().text();
        return false;
    }
    while (query.next())
        m_holidays.insert(rules::dateOf(query.value(0)));
    if (!query.exec(QStringLiteral("SELECT \"用户编号\", \"类型\", \"开始时间\", \"结束时间\" FROM %1 ORDER BY rowid")
                        .arg(rt::Database::qualified(QStringLiteral("dengji"))))) {
        m_result.error = query.lastError().text();
        return false;
    }
    while (query.next())
        m_leaves[query.value(0).toString()].append(
            { query.value(1).toString(), instantOf(query.value(2)), instantOf(query.value(3)) });

    QStringList times;
    for (int i = 1; i <= 8; ++i)
        times << QStringLiteral("\"time%1\"").arg(i);
    if (!query.exec(QStringLiteral("SELECT \"用户编号\", \"日期\", \"新班别\", \"节假上班\", %1 FROM %2 ORDER BY rowid")
                        .arg(times.join(QStringLiteral(", ")), rt::Database::qualified(QStringLiteral("yplanwork"))))) {
        m_result.error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        RosterRow r;
        r.person = query.value(0).toString();
        r.dayText = query.value(1).toString().left(10);
        r.day = rules::dateOf(query.value(1));
        r.code = rules::shiftCode(query.value(2).toString());
        r.holidayWork = query.value(3).toBool();
        for (int i = 0; i < 8; ++i)
            r.time[i] = instantOf(query.value(4 + i));
        m_roster.append(std::move(r));
    }
    return true;
}

void Walk::run(const rules::Progress& progress)
{
    m_result.rosterRows = int(m_roster.size());
    if (progress.reset)
        progress.reset(m_result.rosterRows);
    // The first expected punch: record 1 of a table rebuilt whole.
    lnR = m_rows.firstRecno();
    int done = 0;
    for (const RosterRow& r : m_roster) {
        const int dayRows = m_rows.dayRun(lnR, r.person, r.dayText);
        const auto found = m_shifts.constFind(r.code);
        const bool isHoliday = m_holidays.contains(r.day) && !r.holidayWork;
        if (found == m_shifts.constEnd()) {
            fail(r, QStringLiteral("班別「%1」不存在").arg(r.code.trimmed()));
            lnR += dayRows;
        } else if (found->kind == 0) {
            fail(r, QStringLiteral("班別「%1」的類型不明").arg(r.code.trimmed()));
            lnR += dayRows;
        } else if (dayRows != rowsOfKind(found->kind)) {
            fail(r, QStringLiteral("應到記錄與班別「%1」不符﹐請重新確認排班").arg(r.code.trimmed()));
            lnR += dayRows;
        } else {
            const int kind = found->kind;
            const int needed = kind <= 3 ? rowsOfKind(kind) + 2 : rowsOfKind(kind);
            bool complete = true;
            for (int i = 0; i < needed; ++i)
                complete = complete && r.time[i] != kNoTime;
            if (!complete) {
                fail(r, QStringLiteral("排班時間不全﹐請重新確認排班"));
            } else if (isHoliday) {
                holiday(r, *found);
            } else {
                static const QVector<Instant> none;
                const auto block = m_swipes.byPerson.constFind(r.person);
                const QVector<Instant>& swipes = block == m_swipes.byPerson.constEnd() ? none : *block;
                if (kind <= 3)
                    ordinary(r, *found, swipes);
                else
                    rotation(r, *found, swipes);
            }
            lnR += dayRows;
        }
        if (progress.update)
            progress.update(++done);
    }
}

void Walk::store()
{
    QList<PaibanRows::WriteFailure> failures;
    QString error;
    m_result.rowsStored = m_rows.flush(&failures, &error);
    if (!error.isEmpty())
        m_result.error = error;
    for (const PaibanRows::WriteFailure& f : failures)
        m_result.failures.append(
            { f.person, QDate::fromString(f.day, Qt::ISODate), QStringLiteral("無法寫入審核結果﹕%1").arg(f.reason) });
}

bool Walk::resetRow(qint64 recno, const QString& person, Instant scheduled, const RowWrite& extra)
{
    const std::optional<PunchRows::Key> key = m_rows.key(recno);
    if (!key || key->person != person || key->scheduled != scheduled)
        return false;
    RowWrite w;
    w.punch = kNoTime;
    w.code = QString();
    w.valueSecs = 0;
    w.midSecs = 0;
    w.merge(extra);
    QString error;
    m_rows.write(recno, w, &error);
    return true;
}

void Walk::holiday(const RosterRow& r, const ShiftValues& shift)
{
    // A day of rest: the last scheduled time carries "休假" and the day's other
    // rows lose what an earlier review wrote, so nothing is counted twice.
    const int n = rowsOfKind(shift.kind);
    const int firstTime = shift.kind <= 3 ? 1 : 0;
    RowWrite rest;
    rest.code = verdict::Holiday;
    bool all = true;
    for (int i = 0; i < n; ++i)
        all = resetRow(lnR + i, r.person, r.time[firstTime + i], i == n - 1 ? rest : RowWrite {}) && all;
    if (!all)
        fail(r, QStringLiteral("應到記錄與排班時間不符﹐請重新確認排班"));
}

SegmentInput Walk::input(const RosterRow& r, const ShiftValues& shift, int segment, int firstTime) const
{
    SegmentInput in;
    in.nType = segment + 1;
    in.cCustId = r.person;
    for (int i = 0; i < 6; ++i)
        in.dKqVal[i] = r.time[firstTime + i];
    in.cJiaBan = shift.word[segment];
    for (int i = 0; i < 3; ++i) {
        in.nRestT[i] = shift.rest[i];
        in.nJiaBT[i] = shift.mid[i];
        in.cXiaDK[i] = shift.exempt[i];
    }
    in.cZLJiaB = shift.straight;
    return in;
}

void Walk::judge(const RosterRow& r, const SegmentInput& in, qint64 at)
{
    const CheckinResult c = ccheckin(in, m_rules, at, m_rows, m_leaves.value(r.person));
    if (!c.onDutyFound || !c.offDutyFound)
        fail(r, QStringLiteral("第%1段的應到記錄與排班時間不符﹐請重新確認排班").arg(in.nType));
    for (const QString& f : c.failures)
        fail(r, f);
}

void Walk::ordinary(const RosterRow& r, const ShiftValues& shift, const QVector<Instant>& swipes)
{
    const int n = shift.kind;
    const Instant* t = r.time; // t[0] window start, t[1..2n] S1 E1 …, t[2n+1] window end
    auto S = [&](int k) { return t[1 + 2 * k]; };
    auto E = [&](int k) { return t[2 + 2 * k]; };

    // The windows in the order a swipe is tried: on-duty, then per segment its
    // middle window and the break after it, then off-duty.
    Window on { t[0] + 60, S(0) };
    Window middle[3], gap[2];
    for (int k = 0; k < n; ++k) {
        middle[k] = { S(k) + 60, E(k) - 60 };
        if (k + 1 < n)
            gap[k] = { E(k), S(k + 1) };
    }
    Window off { E(n - 1), t[2 * n + 1] };
    const auto [begin, end] = within(swipes, on.from, off.to);
    for (const Instant* it = begin; it != end; ++it) {
        const Instant s = *it;
        if (on.holds(s)) {
            on.add(s);
            continue;
        }
        bool placed = false;
        for (int k = 0; k < n && !placed; ++k) {
            if (middle[k].holds(s)) {
                middle[k].add(s);
                placed = true;
            } else if (k + 1 < n && gap[k].holds(s)) {
                gap[k].add(s);
                placed = true;
            }
        }
        if (!placed && off.holds(s))
            off.add(s);
    }

    SegmentInput seg[3];
    for (int k = 0; k < n; ++k) {
        seg[k] = input(r, shift, k, 1);
        pickMiddle(middle[k], S(k) + (E(k) - S(k)) / 2, seg[k]);
    }
    if (on.count)
        setPunch(seg[0], 0, on.latest);
    if (off.count)
        setPunch(seg[n - 1], 1, off.earliest);
    for (int k = 0; k + 1 < n; ++k) {
        const Window& g = gap[k];
        if (g.count >= 2) {
            setPunch(seg[k], 1, g.earliest);
            setPunch(seg[k + 1], 0, g.latest);
        } else if (g.count == 1) {
            const Instant midpoint = E(k) + (S(k + 1) - E(k)) / 2;
            if (g.earliest > midpoint)
                setPunch(seg[k + 1], 0, g.earliest);
            else if (shift.exempt[k] == QLatin1String("N"))
                setPunch(seg[k], 1, g.earliest);
            else if (shift.exempt[k] == QLatin1String("Y"))
                setPunch(seg[k + 1], 0, g.earliest);
        }
    }
    for (int k = 0; k < n; ++k)
        judge(r, seg[k], lnR + 2 * k);
}

void Walk::rotation(const RosterRow& r, const ShiftValues& shift, const QVector<Instant>& swipes)
{
    const int n = shift.kind - 2; // 2 or 3 shifts
    SegmentInput seg[3];
    for (int k = 0; k < n; ++k) {
        const Instant S = r.time[2 * k], E = r.time[2 * k + 1];
        const qint64 g = (86400 - (E - S)) / 2;
        // Every swipe counts in every window that holds it, for every shift.
        Window on { S - g, S }, middle { S + 60, E - 60 }, off { E, E + g };
        const auto [begin, end]
            = within(swipes, std::min({ on.from, middle.from, off.from }), std::max({ on.to, middle.to, off.to }));
        for (const Instant* it = begin; it != end; ++it) {
            const Instant s = *it;
            if (on.holds(s))
                on.add(s);
            if (middle.holds(s))
                middle.add(s);
            if (off.holds(s))
                off.add(s);
        }
        seg[k] = input(r, shift, k, 0);
        if (on.count)
            setPunch(seg[k], 0, on.latest);
        if (off.count)
            setPunch(seg[k], 1, off.earliest);
        pickMiddle(middle, (S + 60) + (E - S - 120) / 2, seg[k]);
    }

    // The shift worked: the first with both punches, then late and off-duty,
    // then on-duty and early, then late and early; else the last shift.
    static const int wanted[4][2] = { { 0, 1 }, { 2, 1 }, { 0, 3 }, { 2, 3 } };
    int chosen = n - 1;
    bool decided = false;
    for (int step = 0; step < 4 && !decided; ++step) {
        for (int k = 0; k < n && !decided; ++k) {
            if (seg[k].lTime[wanted[step][0]] && seg[k].lTime[wanted[step][1]]) {
                chosen = k;
                decided = true;
            }
        }
    }
    // The shifts not worked lose what an earlier review wrote there.
    bool all = true;
    for (int k = 0; k < n; ++k) {
        if (k == chosen)
            continue;
        all = resetRow(lnR + 2 * k, r.person, r.time[2 * k]) && all;
        all = resetRow(lnR + 2 * k + 1, r.person, r.time[2 * k + 1]) && all;
    }
    if (!all)
        fail(r, QStringLiteral("應到記錄與排班時間不符﹐請重新確認排班"));
    judge(r, seg[chosen], lnR + 2 * chosen);
}

} // namespace

ReviewRules readReviewRules()
{
    auto value
        = [](int n, int width) { return int(rt::iniNumber(kSection, QStringLiteral("lcValue%1").arg(n), width)); };
    ReviewRules r;
    r.nT1 = value(1, 3);
    r.nT2 = value(2, 3);
    r.nT3 = value(3, 3);
    r.nT4 = value(4, 3);
    r.nT5 = value(5, 3);
    r.nT6 = value(6, 3);
    r.nT7 = value(7, 2);
    return r;
}

ReviewPeriod reviewPeriod()
{
    const shell::AttendancePeriod p = shell::readAttendancePeriod();
    // A year that reads 0 in its first two digits is no period either.
    if (!p.isSet() || p.first.year() < 100) {
        const QDate today = rt::clock().today();
        return { today, today };
    }
    return { p.first, p.last.addDays(1) };
}

void declareReviewViews()
{
    rt::ViewDecl view;
    view.name = QStringLiteral("comeinfo1");
    // The swipe table is a file of its own, so the view lives with the connection.
    view.temp = true;
    view.select = QStringLiteral("SELECT c.* FROM \"comeinfo\" c, temp.%1 p WHERE c.\"日期\" BETWEEN p.\"dStartDate\" "
                                 "AND p.\"dEndDate\" ORDER BY c.\"用户编号\", c.\"日期时间\"")
                      .arg(rt::q(kPeriodTable));
    rt::Schema::declareView(view);
}

bool setReviewPeriod(const ReviewPeriod& period, QString* error)
{
    rt::EngineError e;
    const QString table = QStringLiteral("temp.") + rt::q(kPeriodTable);
    const bool ok = rt::Database::exec(
                        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1(\"dStartDate\" TEXT, \"dEndDate\" TEXT)")
                            .arg(rt::q(kPeriodTable)),
                        {}, &e)
        && rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(table), {}, &e)
        && rt::Database::exec(QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(table),
            { period.dStartDate.toString(Qt::ISODate), period.dEndDate.toString(Qt::ISODate) }, &e);
    if (!ok && error)
        *error = e.text;
    return ok;
}

bool readSwipeBlocks(SwipeBlocks* blocks, QString* error)
{
    *blocks = SwipeBlocks();
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT \"用户编号\", \"日期时间\" FROM \"comeinfo1\""))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        ++blocks->rows;
        const Instant t = instantOf(query.value(1));
        if (t != kNoTime)
            blocks->byPerson[query.value(0).toString()].append(t);
    }
    // The walk looks a day's swipes up by time.
    for (QVector<Instant>& swipes : blocks->byPerson)
        std::sort(swipes.begin(), swipes.end());
    return true;
}

ReviewResult autoReview(const SwipeBlocks& swipes, const ReviewRules& rules, const rules::Progress& progress)
{
    ReviewResult result;
    if (swipes.rows == 0) {
        result.noSwipes = true;
        return result;
    }
    rt::EngineError purge;
    if (!rt::Database::pack(QStringLiteral("yplanwork"), &purge))
        result.failures.append(
            { QString(), QDate(), QStringLiteral("無法清除排班表中已刪除的記錄﹕%1").arg(purge.text) });
    Walk walk(swipes, rules, result);
    if (!walk.load())
        return result;
    walk.run(progress);
    walk.store();
    return result;
}

ReviewResult runAutomaticReview(const rules::Progress& progress)
{
    ReviewResult result;
    QString error;
    SwipeBlocks swipes;
    if (!setReviewPeriod(reviewPeriod(), &error) || !readSwipeBlocks(&swipes, &error)) {
        result.error = error;
        return result;
    }
    return autoReview(swipes, readReviewRules(), progress);
}

QString failureMessage(const ReviewResult& result, int shown)
{
    QStringList lines;
    if (!result.error.isEmpty())
        lines << QStringLiteral("審核結果未能保存﹕%1").arg(result.error);
    if (!result.failures.isEmpty())
        lines << QStringLiteral("以下 %1 項未能審核﹕").arg(result.failures.size());
    for (int i = 0; i < result.failures.size() && i < shown; ++i) {
        const ReviewFailure& f = result.failures.at(i);
        if (f.person.isEmpty())
            lines << f.reason;
        else
            lines << QStringLiteral("用戶 %1 %2﹕%3")
                         .arg(f.person, f.day.toString(QStringLiteral("yyyy/MM/dd")), f.reason);
    }
    if (result.failures.size() > shown)
        lines << QStringLiteral("……等共 %1 項").arg(result.failures.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace attendance::review
