#include "attendance/review/autoreview.h"

#include "attendance/review/punchrows.h"
#include "attendance/review/verdicts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/period.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <optional>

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

// One person's swipes of the period and registrations, read when the walk
// reaches the person: only one person's are held at a time.
struct PersonData {
    QString person;
    QVector<Instant> swipes; // in time order
    QList<Registration> leaves; // in the order of entry
};

class Walk {
public:
    Walk(const ReviewRules& rules, ReviewResult& result)
        : m_rules(rules)
        , m_result(result)
    {
    }

    // Reads the shifts and the holidays and prepares the reads; false, with the
    // result's error, when they cannot be read.
    bool prepare();
    // Walks the roster; false, with the result's error, when a read or a write failed.
    bool run(const rules::Progress& progress);

private:
    bool stop(const QString& reason)
    {
        m_result.error = reason;
        return false;
    }
    void fail(const RosterRow& r, const QString& reason) { m_result.fail({ r.person, r.day, reason }); }
    bool nextRosterRow(RosterRow* r);
    bool readPerson(const QString& person);
    enum class Fit { Fits, Rows, Times };
    Fit fit(const RosterRow& r, int kind, int dayRows) const;
    void resetRow(qint64 recno, const RowWrite& extra = {});
    void holiday(const ShiftValues& shift);
    void ordinary(const RosterRow& r, const ShiftValues& shift);
    void rotation(const RosterRow& r, const ShiftValues& shift);
    SegmentInput input(const RosterRow& r, const ShiftValues& shift, int segment, int firstTime) const;
    void judge(const SegmentInput& in, qint64 at);

    const ReviewRules& m_rules;
    ReviewResult& m_result;
    PaibanRows m_rows;
    QHash<QString, ShiftValues> m_shifts;
    QSet<QDate> m_holidays;
    std::optional<rt::Statement> m_roster;
    std::optional<rt::Statement> m_swipes;
    std::optional<rt::Statement> m_leaves;
    rt::EngineError m_rosterFailure; // why the roster could not be read to its end
    PersonData m_person;
    bool m_personRead = false;
    qint64 lnR = 1;
};

bool Walk::prepare()
{
    if (!m_rows.ok())
        return stop(m_rows.error());
    // A day's shift is the first live row of its code.
    rt::Statement shifts(QStringLiteral(
        "SELECT \"班别\", \"类型\", \"中途休息\", \"中途加班\", \"加班标记\", \"下班免打卡\", \"直落加班\" "
        "FROM %1 ORDER BY rowid")
                             .arg(rt::Database::qualified(QStringLiteral("planwork"))));
    rt::EngineError failure;
    while (shifts.next(&failure)) {
        const QString code = rules::shiftCode(shifts.text(0));
        if (!m_shifts.contains(code))
            m_shifts.insert(code,
                shiftValues(
                    shifts.text(1), shifts.text(2), shifts.text(3), shifts.text(4), shifts.text(5), shifts.text(6)));
    }
    if (failure)
        return stop(failure.text);
    rt::Statement holidays(
        QStringLiteral("SELECT \"日期\" FROM %1").arg(rt::Database::qualified(QStringLiteral("holiday"))));
    while (holidays.next(&failure))
        m_holidays.insert(rules::dateOf(holidays.text(0)));
    if (failure)
        return stop(failure.text);

    QStringList times;
    for (int i = 1; i <= 8; ++i)
        times << QStringLiteral("\"time%1\"").arg(i);
    m_roster.emplace(
        QStringLiteral("SELECT \"用户编号\", \"日期\", \"新班别\", \"节假上班\", %1 FROM %2 ORDER BY rowid")
            .arg(times.join(QStringLiteral(", ")), rt::Database::qualified(QStringLiteral("yplanwork"))));
    m_swipes.emplace(QStringLiteral("SELECT \"日期时间\" FROM \"comeinfo1\" WHERE \"用户编号\" = ?"));
    m_leaves.emplace(
        QStringLiteral("SELECT \"类型\", \"开始时间\", \"结束时间\" FROM %1 WHERE \"用户编号\" = ? ORDER BY rowid")
            .arg(rt::Database::qualified(QStringLiteral("dengji"))));
    for (const rt::Statement* s : { &*m_roster, &*m_swipes, &*m_leaves }) {
        if (!s->ok())
            return stop(s->error().text);
    }
    return true;
}

bool Walk::nextRosterRow(RosterRow* r)
{
    rt::Statement& roster = *m_roster;
    if (!roster.next(&m_rosterFailure))
        return false;
    r->person = roster.text(0);
    const QString day = roster.text(1);
    r->dayText = day.left(10);
    r->day = rules::dateOf(day);
    r->code = rules::shiftCode(roster.text(2));
    r->holidayWork = roster.integer(3) != 0;
    for (int i = 0; i < 8; ++i)
        r->time[i] = instantOf(roster.utf8(4 + i), roster.bytes(4 + i));
    return true;
}

bool Walk::readPerson(const QString& person)
{
    m_person.person = person;
    m_person.swipes.clear();
    m_person.leaves.clear();
    rt::Statement& swipes = *m_swipes;
    rt::Statement& leaves = *m_leaves;
    rt::EngineError failure;
    swipes.bind(0, person);
    while (swipes.next(&failure)) {
        const Instant t = instantOf(swipes.utf8(0), swipes.bytes(0));
        if (t != kNoTime)
            m_person.swipes.append(t);
    }
    if (failure)
        return stop(failure.text);
    // The day's windows are found by time.
    std::sort(m_person.swipes.begin(), m_person.swipes.end());
    leaves.bind(0, person);
    while (leaves.next(&failure))
        m_person.leaves.append(
            { leaves.text(0), instantOf(leaves.utf8(1), leaves.bytes(1)), instantOf(leaves.utf8(2), leaves.bytes(2)) });
    if (failure)
        return stop(failure.text);
    m_personRead = true;
    return true;
}

bool Walk::run(const rules::Progress& progress)
{
    m_result.rosterRows = int(rt::Database::liveCount(QStringLiteral("yplanwork")));
    if (progress.reset)
        progress.reset(m_result.rosterRows);
    // The first expected punch: record 1 of a table rebuilt whole.
    lnR = m_rows.firstRecno();
    int done = 0;
    RosterRow r;
    while (nextRosterRow(&r)) {
        const int dayRows = m_rows.dayRun(lnR, r.person, r.dayText);
        const auto found = m_shifts.constFind(r.code);
        const QString shown = r.code.trimmed();
        if (found == m_shifts.constEnd()) {
            fail(r, QStringLiteral("班別「%1」不存在").arg(shown));
        } else if (found->kind == 0) {
            fail(r, QStringLiteral("班別「%1」的類型不明").arg(shown));
        } else if (const Fit f = fit(r, found->kind, dayRows); f != Fit::Fits) {
            fail(r,
                f == Fit::Rows ? QStringLiteral("應到記錄與班別「%1」不符﹐請重新確認排班").arg(shown)
                               : QStringLiteral("班別「%1」的排班時間不全﹐請重新確認排班").arg(shown));
        } else if (m_holidays.contains(r.day) && !r.holidayWork) {
            holiday(*found);
        } else {
            // Within a person the swipes and registrations are read once, whatever the number of days.
            if ((!m_personRead || m_person.person != r.person) && !readPerson(r.person))
                return false;
            if (found->kind <= 3)
                ordinary(r, *found);
            else
                rotation(r, *found);
        }
        // The rows of a day that was not judged keep what they hold; the walk stays in step.
        lnR += dayRows;
        // The rows behind the pointer are final.
        if (!m_rows.release(lnR))
            return stop(m_rows.error());
        if (progress.update)
            progress.update(++done);
    }
    if (m_rosterFailure)
        return stop(m_rosterFailure.text);
    if (!m_rows.flush())
        return stop(m_rows.error());
    m_result.rowsStored = m_rows.rowsStored();
    return true;
}

Walk::Fit Walk::fit(const RosterRow& r, int kind, int dayRows) const
{
    // A day fits its shift when it has as many expected punches as the kind,
    // every time field the kind reads is set, and each expected punch stands
    // at the scheduled time the roster row holds in the kind's place for it. A
    // shift whose kind changed after the confirmation fails here even when the
    // number of rows stayed the same.
    const int n = rowsOfKind(kind);
    if (dayRows != n)
        return Fit::Rows;
    const int firstTime = kind <= 3 ? 1 : 0;
    const int fields = kind <= 3 ? n + 2 : n;
    if (std::any_of(r.time, r.time + fields, [](Instant t) { return t == kNoTime; }))
        return Fit::Times;
    for (int i = 0; i < n; ++i) {
        const PaibanRows::Row* row = m_rows.row(lnR + i);
        if (!row || row->person != r.person || row->scheduled != r.time[firstTime + i])
            return Fit::Rows;
    }
    return Fit::Fits;
}

void Walk::resetRow(qint64 recno, const RowWrite& extra)
{
    RowWrite w;
    w.punch = kNoTime;
    w.code = QString();
    w.valueSecs = 0;
    w.midSecs = 0;
    w.merge(extra);
    QString error;
    m_rows.write(recno, w, &error);
}

void Walk::holiday(const ShiftValues& shift)
{
    // A day of rest: the last scheduled time carries "休假" and the day's other
    // rows lose what an earlier review wrote, so nothing is counted twice.
    const int n = rowsOfKind(shift.kind);
    RowWrite rest;
    rest.code = verdict::Holiday;
    for (int i = 0; i < n; ++i)
        resetRow(lnR + i, i == n - 1 ? rest : RowWrite {});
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

void Walk::judge(const SegmentInput& in, qint64 at)
{
    // The day fits its shift, so both rows are there; a refused write is the
    // release's to report, when the row is stored.
    ccheckin(in, m_rules, at, m_rows, m_person.leaves);
}

void Walk::ordinary(const RosterRow& r, const ShiftValues& shift)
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
    // Every swipe of the block is tried against every window. The windows need
    // not follow each other in time (a day window that starts after the first
    // scheduled time, when the day before ends late), so the swipes looked at
    // run from the earliest bound of any window to the latest.
    Instant from = std::min(on.from, off.from), to = std::max(on.to, off.to);
    for (int k = 0; k < n; ++k) {
        from = std::min(from, middle[k].from);
        to = std::max(to, middle[k].to);
    }
    const auto [begin, end] = within(m_person.swipes, from, to);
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
        judge(seg[k], lnR + 2 * k);
}

void Walk::rotation(const RosterRow& r, const ShiftValues& shift)
{
    const int n = shift.kind - 2; // 2 or 3 shifts
    SegmentInput seg[3];
    for (int k = 0; k < n; ++k) {
        const Instant S = r.time[2 * k], E = r.time[2 * k + 1];
        const qint64 g = (86400 - (E - S)) / 2;
        // Every swipe counts in every window that holds it, for every shift.
        Window on { S - g, S }, middle { S + 60, E - 60 }, off { E, E + g };
        const auto [begin, end] = within(
            m_person.swipes, std::min({ on.from, middle.from, off.from }), std::max({ on.to, middle.to, off.to }));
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
    for (int k = 0; k < n; ++k) {
        if (k != chosen) {
            resetRow(lnR + 2 * k);
            resetRow(lnR + 2 * k + 1);
        }
    }
    judge(seg[chosen], lnR + 2 * chosen);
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

std::optional<bool> periodHasSwipes(QString* error)
{
    rt::Statement any(QStringLiteral("SELECT 1 FROM \"comeinfo1\" LIMIT 1"));
    rt::EngineError failure;
    const bool found = any.next(&failure);
    if (failure) {
        if (error)
            *error = failure.text;
        return std::nullopt;
    }
    return found;
}

void ReviewResult::fail(const ReviewFailure& f)
{
    // The message names the first ones; a run over a changed shift may fail every day.
    if (failures.size() < kKeptFailures)
        failures.append(f);
    ++failureCount;
}

namespace {

// The run's transaction, a savepoint of its own so that the reason a commit
// fails is the engine's, not that of the rollback after it.
class RunTransaction {
public:
    RunTransaction()
        : m_active(exec("SAVEPOINT review"))
    {
    }
    ~RunTransaction()
    {
        if (m_active)
            rollback();
    }
    bool active() const { return m_active; }
    const QString& error() const { return m_error; }
    bool commit()
    {
        if (!m_active || !exec("RELEASE review")) {
            rollback();
            return false;
        }
        m_active = false;
        return true;
    }

private:
    bool exec(const char* text)
    {
        rt::EngineError failure;
        if (rt::Statement(QString::fromLatin1(text)).exec(&failure))
            return true;
        if (m_error.isEmpty())
            m_error = failure.text;
        return false;
    }
    void rollback()
    {
        // After a full disk the engine may have taken the transaction back itself;
        // then there is nothing left to roll back.
        exec("ROLLBACK TO review");
        exec("RELEASE review");
        m_active = false;
    }
    bool m_active = false;
    QString m_error;
};

} // namespace

ReviewResult autoReview(const ReviewRules& rules, const rules::Progress& progress)
{
    ReviewResult result;
    QString error;
    const std::optional<bool> any = periodHasSwipes(&error);
    if (!any) {
        result.error = error;
        return result;
    }
    if (!*any) {
        result.noSwipes = true;
        return result;
    }
    RunTransaction tx;
    if (!tx.active()) {
        result.error = tx.error();
        return result;
    }
    rt::EngineError purge;
    if (!rt::Database::pack(QStringLiteral("yplanwork"), &purge)) {
        result.error = QStringLiteral("無法清除排班表中已刪除的記錄﹕%1").arg(purge.text);
        return result;
    }
    Walk walk(rules, result);
    if (!walk.prepare() || !walk.run(progress)) {
        result.rowsStored = 0;
        return result;
    }
    if (!tx.commit()) {
        result.error = tx.error();
        result.rowsStored = 0;
    }
    return result;
}

ReviewResult runAutomaticReview(const rules::Progress& progress)
{
    ReviewResult result;
    if (!setReviewPeriod(reviewPeriod(), &result.error))
        return result;
    return autoReview(readReviewRules(), progress);
}

QString failureMessage(const ReviewResult& result, int shown)
{
    QStringList lines;
    if (!result.error.isEmpty())
        lines << QStringLiteral("自動審核未能完成﹐應到記錄保持原狀﹕%1").arg(result.error);
    if (result.failureCount > 0)
        lines << QStringLiteral("以下 %1 項未能審核﹕").arg(result.failureCount);
    for (int i = 0; i < result.failures.size() && i < shown; ++i) {
        const ReviewFailure& f = result.failures.at(i);
        lines << QStringLiteral("用戶 %1 %2﹕%3").arg(f.person, f.day.toString(QStringLiteral("yyyy/MM/dd")), f.reason);
    }
    if (result.failureCount > shown)
        lines << QStringLiteral("……等共 %1 項").arg(result.failureCount);
    return lines.join(QLatin1Char('\n'));
}

} // namespace attendance::review
