/*
 * Judges one shift segment from its four possible punches and writes the verdict into the
 * expected-punch rows at the pointer. ccheckin calls judgeSegment, which builds a Judgement, lets
 * leaveOverlap measure the leave first, and then passes the punch pattern to regular or overtime.
 * These fill the two RowWrite records of the Judgement, and negative times are cut to 0 before
 * ccheckin looks up the rows and writes them. Times are kept in seconds, while grace and limit are
 * compared in rounded minutes.
 */
#include "attendance/review/checkin.h"

#include "attendance/review/verdicts.h"

#include <QHash>
#include <algorithm>

namespace attendance::review {

namespace {

enum class Rule { Absent, Grace, Counted };

// The lateness rule on the rounded late minutes m; the early-leave rule is the
// same with the early grace, limit and mode.
Rule weigh(qint64 m, int mode, int grace, int limit)
{
    if (mode == 1 && m > limit)
        return Rule::Absent;
    if (mode == 2 && m <= grace)
        return Rule::Grace;
    // With both rules on, the limit is tested before the grace. With grace 5 and limit 30, 31
    // minutes is Absent, 5 is Grace, and 6 to 30 are Counted.
    if (mode == 3 && m > limit)
        return Rule::Absent;
    if (mode == 3 && m <= grace)
        return Rule::Grace;
    return Rule::Counted;
}

// One judgement in progress: the segment's symbols and the writes so far.
struct Judgement {
    Judgement(const SegmentInput& input, const ReviewRules& r)
        : in(input)
        , rules(r)
    {
        const int n = std::clamp(in.nType, 1, 3) - 1;
        K1 = in.scheduledStart();
        K2 = in.scheduledEnd();
        S = (K1 == kNoTime || K2 == kNoTime) ? 0 : K2 - K1;
        R = qint64(in.nRestT[n]) * 60;
        M = qint64(in.nJiaBT[n]) * 60;
        X = in.cXiaDK[n] == QLatin1String("Y");
        // Segment 2 has n = 1 and reads index 2 of "Y-N-N", an N. A text too short for the segment
        // counts as not flagged.
        const qsizetype zAt = 2 * n;
        Z = in.cZLJiaB.size() > zAt && in.cZLJiaB.at(zAt) == QLatin1Char('Y');
        for (int i = 0; i < 4; ++i)
            P[i] = in.lTime[i] ? in.dTimeVal[i] : kNoTime;
    }

    const SegmentInput& in;
    const ReviewRules& rules;
    Instant K1, K2;
    qint64 S, R, M, L = 0;
    bool X, Z;
    bool leave = false;
    Instant P[4];
    SegmentVerdict v;

    RowWrite& on() { return v.onDuty; }
    RowWrite& off() { return v.offDuty; }

    // Outcomes on the off-duty row.
    void normal()
    {
        // A 240-minute segment with 10 minutes of rest, 30 of mid-period overtime and no leave
        // gives 200 regular minutes, with the 30 kept apart in midSecs.
        off().code = verdict::Normal;
        off().valueSecs = S - R - M - L;
        off().midSecs = M;
    }
    void missingPunchAbsence()
    {
        off().code = verdict::Absent;
        off().valueSecs = S - R - L;
    }
    void overLimitAbsence()
    {
        // Over the limit the whole scheduled length is charged, without taking off rest or leave.
        off().code = verdict::Absent;
        off().valueSecs = S;
    }
    void workedTimeSplit(qint64 A)
    {
        // E is the regular time owed, and work beyond it is mid-period overtime. With S 240
        // minutes, M 30 and no rest or leave, E is 210: 225 worked gives 210 and 15, while 200
        // worked gives 200 and leaves midSecs unset.
        const qint64 E = S - R - L - M;
        off().code = verdict::Normal;
        if (A - E > 0) {
            off().valueSecs = E;
            off().midSecs = A - E;
        } else {
            off().valueSecs = A;
        }
    }

    // The outcome of the lateness or early-leave rule: absent over the limit,
    // normal within grace, else the word with its minutes and the time worked.
    void weighed(Rule rule, const QString& word, qint64 secs, qint64 worked)
    {
        switch (rule) {
        case Rule::Absent:
            overLimitAbsence();
            break;
        case Rule::Grace:
            normal();
            break;
        case Rule::Counted:
            on().code = word;
            on().valueSecs = secs;
            workedTimeSplit(worked);
            break;
        }
    }

    // The lateness verdict for arrival Pa and off-duty stamp Po.
    void lateness(Instant Pa, Instant Po)
    {
        on().punch = Pa;
        off().punch = Po;
        // The time worked runs from the arrival to the scheduled end; Po is recorded but not used
        // in it. Arriving at 08:20 for 08:00 to 12:00 gives 20 minutes late and 220 worked, less
        // rest and leave.
        weighed(
            weigh(roundedMinutes(Pa - K1), rules.nT5, rules.nT1, rules.nT3), verdict::Late, Pa - K1, K2 - Pa - R - L);
    }

    // The early-leave verdict for departure Pd; the on-duty row takes the on-duty punch.
    void earlyLeave(Instant Pd)
    {
        on().punch = P[0];
        off().punch = Pd;
        weighed(
            weigh(roundedMinutes(K2 - Pd), rules.nT6, rules.nT2, rules.nT4), verdict::Early, K2 - Pd, Pd - K1 - R - L);
    }

    // Both the on-duty and the off-duty punch: attended, with straight overtime when flagged.
    void attended()
    {
        on().punch = P[0];
        if (Z) {
            on().code = verdict::Overtime;
            on().valueSecs = unitRound(P[1] - K2, rules.nT7);
        }
        off().punch = P[1];
        normal();
    }

    // A leave stops the judgement: the on-duty row keeps its leave verdict, and
    // the off-duty row loses what an earlier review left there.
    void stop()
    {
        v.stopped = true;
        off() = RowWrite {};
        // An unset field would leave the stored one as it is, so each is set to its empty value.
        off().punch = kNoTime;
        off().code = QString();
        off().valueSecs = 0;
        off().midSecs = 0;
    }

    // Late and early punch without on-duty and off-duty punch, no exemption.
    void lateAndEarly()
    {
        const Instant P3 = P[2], P4 = P[3];
        const qint64 m1 = roundedMinutes(P3 - K1);
        const qint64 m2 = roundedMinutes(K2 - P4);
        const int t5 = rules.nT5, t6 = rules.nT6;
        on().punch = P3;
        off().punch = P4;
        if (((t5 == 1 || t5 == 3) && m1 > rules.nT3) || ((t6 == 1 || t6 == 3) && m2 > rules.nT4)) {
            overLimitAbsence();
        } else if ((t5 == 2 || t5 == 3) && m1 <= rules.nT1 && (t6 == 2 || t6 == 3) && m2 <= rules.nT2) {
            // From here the graces split the cases whatever the modes are. An arrival within grace
            // is credited from K1, so just the early leave costs time.
            normal();
        } else if (m1 <= rules.nT1 && m2 > rules.nT2) {
            on().code = verdict::Early;
            on().valueSecs = K2 - P4;
            workedTimeSplit(P4 - K1 - R - L);
        } else if (m2 <= rules.nT2 && m1 > rules.nT1) {
            on().code = verdict::Late;
            on().valueSecs = P3 - K1;
            workedTimeSplit(K2 - P3 - R - L);
        } else {
            // Also reached when both sides are within grace but a mode applies none. For 08:00 to
            // 12:00 with punches at 08:20 and 11:30, the two shortfalls add up to 50 minutes and
            // 190 are worked, less rest and leave.
            on().code = verdict::LateAndEarly;
            on().valueSecs = (P3 - K1) + (K2 - P4);
            workedTimeSplit(P4 - P3 - R - L);
        }
    }

    // Picks the outcome for a segment that is not overtime. The characters of p stand for the
    // on-duty, off-duty, late and early punch, in that order. X excuses a missing off-duty punch,
    // and a leave stops the judgement before a lateness or an early leave is weighed.
    void regular(const QString& p)
    {
        if (p == QLatin1String("1100") || p == QLatin1String("1110") || p == QLatin1String("1101")
            || p == QLatin1String("1111")) {
            attended();
        } else if (p == QLatin1String("1000")) {
            on().punch = P[0];
            if (X)
                normal();
            else
                missingPunchAbsence();
        } else if (p == QLatin1String("0100")) {
            off().punch = P[1];
            missingPunchAbsence();
        } else if (p == QLatin1String("0010") || p == QLatin1String("0001")) {
            const bool late = p == QLatin1String("0010");
            // Without the exemption a leave does not stop the judgement here; its time is taken
            // off the absence instead.
            if (!X) {
                // The lone middle punch is recorded on the row of its side.
                if (late)
                    on().punch = P[2];
                else
                    off().punch = P[3];
                missingPunchAbsence();
            } else if (leave) {
                stop();
            } else {
                lateness(late ? P[2] : P[3], kNoTime);
            }
        } else if (p == QLatin1String("1010") || p == QLatin1String("1001") || p == QLatin1String("1011")) {
            if (leave) {
                stop();
            } else if (X) {
                on().punch = P[0];
                normal();
            } else {
                // When both middle punches exist, P[3] is taken as the departure here, while the
                // next branch takes P[2] as the arrival.
                earlyLeave(p == QLatin1String("1010") ? P[2] : P[3]);
            }
        } else if (p == QLatin1String("0110") || p == QLatin1String("0101") || p == QLatin1String("0111")) {
            if (leave)
                stop();
            else
                lateness(p == QLatin1String("0101") ? P[3] : P[2], P[1]);
        } else if (p == QLatin1String("0011")) {
            if (leave)
                stop();
            else if (X)
                lateness(P[2], kNoTime);
            else
                lateAndEarly();
        } else { // "0000"
            off().punch = kNoTime;
            missingPunchAbsence();
        }
    }

    void overtime(const QString& p)
    {
        const bool has1 = in.lTime[0], has2 = in.lTime[1], has3 = in.lTime[2], has4 = in.lTime[3];
        const int count = int(has1) + int(has2) + int(has3) + int(has4);
        // A missing on-duty punch is replaced by a middle one, or by K1 when there is none. "0111"
        // counts from P[2] to K2, "1010" from K1 to P[2], and the lone punch "0010" from P[2] to
        // K2.
        const Instant from = (has1 || (!has3 && !has4)) ? K1 : (has3 ? P[2] : P[3]);
        const Instant to = (has2 || count < 2) ? K2 : (has4 ? P[3] : P[2]);
        off().valueSecs = unitRound(to - from - R - L, rules.nT7);
        // An off-duty punch alone counts like no punch at all; another lone punch needs the X
        // exemption to earn the overtime word.
        if (count == 0 || (count == 1 && has2))
            off().code = verdict::NoOvertime;
        else if (count == 1)
            off().code = X ? in.cJiaBan : verdict::NoOvertime;
        else
            off().code = in.cJiaBan;

        // Which punch each row records: 0 none, else P1 … P4.
        struct Stamps {
            int on, off;
        };
        static const QHash<QString, Stamps> stamps {
            { QStringLiteral("1000"), { 1, 0 } },
            { QStringLiteral("0100"), { 0, 2 } },
            { QStringLiteral("0010"), { 3, 0 } },
            { QStringLiteral("0001"), { 0, 4 } },
            { QStringLiteral("1100"), { 1, 2 } },
            { QStringLiteral("1010"), { 1, 3 } },
            { QStringLiteral("1001"), { 1, 4 } },
            { QStringLiteral("0110"), { 3, 2 } },
            { QStringLiteral("0101"), { 4, 2 } },
            { QStringLiteral("0011"), { 3, 4 } },
            { QStringLiteral("1110"), { 1, 2 } },
            { QStringLiteral("1101"), { 1, 2 } },
            { QStringLiteral("1011"), { 1, 4 } },
            { QStringLiteral("0111"), { 3, 2 } },
            { QStringLiteral("1111"), { 1, 2 } },
            { QStringLiteral("0000"), { 0, 0 } },
        };
        const Stamps s = stamps.value(p, { 0, 0 });
        if (s.on)
            on().punch = P[s.on - 1];
        if (s.off)
            off().punch = P[s.off - 1];
        if (p == QLatin1String("0000"))
            off().punch = kNoTime;
    }

    // The leave overlap: the first overlapping registration names the verdict;
    // the minutes are the part of the segment that any of them covers.
    void leaveOverlap(const QList<Registration>& leaves)
    {
        QString kind;
        QList<std::pair<Instant, Instant>> covered;
        if (K1 != kNoTime && K2 != kNoTime) {
            for (const Registration& r : leaves) {
                if (r.kind == verdict::Overtime || r.start == kNoTime || r.end == kNoTime)
                    continue;
                const Instant from = std::max(r.start, K1);
                const Instant to = std::min(r.end, K2);
                if (from >= to)
                    continue;
                // Taken before the sort below, so the name follows the order of entry and not the
                // time.
                if (covered.isEmpty())
                    kind = r.kind;
                covered.append({ from, to });
            }
        }
        // Sorted by start, overlaps merge in one pass. In a segment 08:00 to 12:00, leaves 07:00
        // to 09:00 and 08:30 to 10:00 count 60 minutes plus the 60 not yet covered, 120 in total.
        std::sort(covered.begin(), covered.end());
        qint64 secs = 0;
        Instant reached = kNoTime;
        for (const auto& [from, to] : covered) {
            const Instant start = reached == kNoTime ? from : std::max(from, reached);
            if (to > start)
                secs += to - start;
            reached = reached == kNoTime ? to : std::max(reached, to);
        }
        leave = !covered.isEmpty();
        L = secs;
        v.leave = leave;
        v.leaveSecs = secs;
        // Written even without a leave: the empty name and 0 seconds replace what the row held
        // from an earlier run.
        on().code = kind;
        on().valueSecs = secs;
    }
};

// Rest or leave can exceed the time at work: a counted arrival 5 minutes before the end with 10
// minutes of rest gives -5, stored as 0. Unset fields stay unset.
void clampMinutes(RowWrite& w)
{
    if (w.valueSecs && *w.valueSecs < 0)
        w.valueSecs = 0;
    if (w.midSecs && *w.midSecs < 0)
        w.midSecs = 0;
}

} // namespace

QString SegmentInput::pattern() const
{
    QString p(4, QLatin1Char('0'));
    for (int i = 0; i < 4; ++i) {
        if (lTime[i])
            p[i] = QLatin1Char('1');
    }
    return p;
}

Instant SegmentInput::scheduledStart() const
{
    return dKqVal[2 * (std::clamp(nType, 1, 3) - 1)];
}

Instant SegmentInput::scheduledEnd() const
{
    return dKqVal[2 * (std::clamp(nType, 1, 3) - 1) + 1];
}

void RowWrite::merge(const RowWrite& later)
{
    // These tests ask whether a field is set, not what it holds, so an empty text or kNoTime also
    // replaces the earlier value.
    if (later.punch)
        punch = later.punch;
    if (later.code)
        code = later.code;
    if (later.valueSecs)
        valueSecs = later.valueSecs;
    if (later.midSecs)
        midSecs = later.midSecs;
}

qint64 roundedMinutes(qint64 secs)
{
    // The sign is handled apart because integer division cuts toward zero: 90 seconds give 2, 89
    // give 1 and -90 give -2.
    return secs >= 0 ? (secs + 30) / 60 : -((-secs + 30) / 60);
}

qint64 unitRound(qint64 secs, int unit)
{
    const qint64 u = unit > 0 ? unit : 1;
    // INT(x / u + 0.001) for x = secs / 60 minutes, in integers; C++ division
    // cuts the fraction off as INT does.
    const qint64 units = (1000 * secs + 60 * u) / (60000 * u);
    // With a unit of 30, 5399 seconds still count as 3 units, or 5400 seconds, through the added
    // thousandth, while 5398 give 2.
    return units * u * 60;
}

SegmentVerdict judgeSegment(const SegmentInput& in, const ReviewRules& rules, const QList<Registration>& leaves)
{
    Judgement j(in, rules);
    // Must run first: both paths below subtract L, regular also tests leave, and their on-duty
    // writes have to replace the ones made here.
    j.leaveOverlap(leaves);
    const QString p = in.pattern();
    if (in.cJiaBan.isEmpty())
        j.regular(p);
    else
        j.overtime(p);
    clampMinutes(j.v.onDuty);
    clampMinutes(j.v.offDuty);
    return j.v;
}

CheckinResult ccheckin(
    const SegmentInput& in, const ReviewRules& rules, qint64 lnR, PunchRows& rows, const QList<Registration>& leaves)
{
    CheckinResult result;
    const SegmentVerdict v = judgeSegment(in, rules, leaves);
    const Instant K1 = in.scheduledStart();
    const Instant K2 = in.scheduledEnd();
    QString error;
    // A key's scheduled time can itself be kNoTime, so an unknown K1 must not be compared with it.
    if (K1 != kNoTime) {
        const std::optional<PunchRows::Key> key = rows.key(lnR);
        if (key && key->person == in.cCustId && key->scheduled == K1) {
            result.onDutyFound = true;
            if (!rows.write(lnR, v.onDuty, &error))
                result.failures << error;
        }
    }
    if (K2 != kNoTime) {
        // The pointer may stand on the off-duty row itself or on the row before it, so both are
        // tried. A refused write is noted and the loop goes on.
        for (const qint64 recno : { lnR, lnR + 1 }) {
            const std::optional<PunchRows::Key> key = rows.key(recno);
            if (!key || key->person != in.cCustId || key->scheduled != K2)
                continue;
            result.offDutyFound = true;
            if (!v.offDuty.empty() && !rows.write(recno, v.offDuty, &error))
                result.failures << error;
        }
    }
    return result;
}

} // namespace attendance::review
