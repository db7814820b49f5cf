// The segment judgement: verdicts of every punch pattern, the leave overlap
// and the guarded write into the two expected-punch rows.
#include "attendance/review/checkin.h"
#include "attendance/review/punchrows.h"
#include "attendance/review/verdicts.h"

#include <QtTest>

using namespace attendance::review;
namespace verdict = attendance::verdict;

namespace {

// Each case builds one shift segment, its punches and its leave registrations from short text,
// lets ccheckin judge them against rows held in memory, and compares both rows as text. The rows
// start out filled with marker values, so an expected text states which fields were written as
// well as what they hold. Most of the coverage is the table in verdicts_data, which the verdicts
// slot runs row by row. The other slots test unitRound and judgeSegment directly, the row matching
// of ccheckin, and a second judgement over rows already written.
const QDate kDay(2026, 12, 1);
const QString kPerson = QStringLiteral("000001");
// What an earlier review left in the rows: a field that shows it afterwards was not written.
const QString kOldPunch = QStringLiteral("2000-01-01 00:00:00");
// The three markers must differ from whatever a case expects to be written. An expected 999, 888
// or 舊 would look the same written or untouched.
const QString kOldCode = QStringLiteral("舊");
const int kOldValue = 999;
const int kOldMid = 888;

// "HH:MM" on the day of the case, or a whole "yyyy-MM-dd HH:MM".
Instant at(const QString& text)
{
    // An empty text becomes kNoTime, which segment() turns into a false lTime flag, so "" in a
    // punch list means that the punch is missing.
    if (text.isEmpty())
        return kNoTime;
    // Exactly five characters means a time on kDay, in seconds: "09:10" is kDay plus 9 * 3600 + 10
    // * 60 = 33000. Hours need their leading zero, as "9:10" would go to the full date parser
    // below.
    if (text.size() == 5)
        return instantOf(kDay) + text.left(2).toInt() * 3600 + text.mid(3, 2).toInt() * 60;
    // The full form lets a registration begin or end on another day, as in the leave over the
    // whole day.
    return instantOf(QStringView(text));
}

// Only recno, person and scheduled vary between cases. The tests show that ccheckin finds its rows
// by these, so guardedRows changes them to provoke a mismatch.
PaibanRows::Row row(qint64 recno, const QString& person, Instant scheduled)
{
    PaibanRows::Row r;
    r.recno = recno;
    r.person = person;
    r.day = kDay.toString(Qt::ISODate);
    r.scheduled = scheduled;
    r.punch = instantOf(QStringView(kOldPunch));
    r.code = kOldCode;
    // The markers are minutes and ofSecs takes seconds, hence the factor 60. A row nobody wrote
    // reads back as 999 and 888.
    r.value = Minutes::ofSecs(kOldValue * 60);
    r.mid = Minutes::ofSecs(kOldMid * 60);
    return r;
}

// A row as "punch|code|value|mid": the punch as HH:MM on the case's day, "S" for
// the earlier review's, empty when empty; minutes as stored.
QString shown(const PaibanRows::Row* r)
{
    // A missing row gives a text of its own, so the comparison fails with a readable message
    // instead of dereferencing null.
    if (!r)
        return QStringLiteral("(none)");
    QString punch;
    // A null punch stays an empty text, which differs from "S": empty means the review cleared the
    // field, "S" means it left the field alone.
    if (!r->field(0).isNull()) {
        const QString p = r->field(0).toString();
        if (p == kOldPunch)
            punch = QStringLiteral("S");
        else if (p.left(10) == kDay.toString(Qt::ISODate))
            punch = p.mid(11, 5);
        else
            punch = p.left(16);
    }
    // The fields are joined even when empty, so three bars are always there: "||0|0" is a row with
    // punch and code cleared and both minute fields set to zero.
    return QStringList { punch, r->field(1).toString(), r->field(2).toString(), r->field(3).toString() }.join(
        QLatin1Char('|'));
}

// Rules as "nT1 nT2 nT3 nT4 nT5 nT6 nT7".
ReviewRules rulesOf(const QString& text)
{
    // value() gives an empty string past the end of the list and toInt() turns that into 0, so a
    // shorter text leaves the later rules at zero.
    const QStringList n = text.split(QLatin1Char(' '));
    ReviewRules r;
    r.nT1 = n.value(0).toInt();
    r.nT2 = n.value(1).toInt();
    r.nT3 = n.value(2).toInt();
    r.nT4 = n.value(3).toInt();
    r.nT5 = n.value(4).toInt();
    r.nT6 = n.value(5).toInt();
    r.nT7 = n.value(6).toInt();
    return r;
}

// Registrations as "kind from|to".
QList<Registration> leavesOf(const QStringList& texts)
{
    QList<Registration> out;
    for (const QString& t : texts) {
        // Only the first blank separates the kind from the span, because a full date has a blank
        // of its own: "事假 2026-11-30 08:00|2026-12-02 08:00" must keep both dates whole.
        const int blank = int(t.indexOf(QLatin1Char(' ')));
        const QStringList span = t.mid(blank + 1).split(QLatin1Char('|'));
        // The list keeps the order of the texts. That matters because the first registration names
        // the leave kind on the row.
        out.append({ t.left(blank), at(span.value(0)), at(span.value(1)) });
    }
    return out;
}

// Segment 1 of the case with the given punches ("" for none) and shift values.
SegmentInput segment(const QString& span, const QStringList& punches, int rest, int mid, const QString& x,
    const QString& z, const QString& word)
{
    SegmentInput in;
    // The punch order is on-duty, off-duty, late, early, the same as the digits of the pattern in
    // a case name. value() fills a short list with empty texts, so { "08:55" } is pattern 1000.
    for (int i = 0; i < 4; ++i) {
        in.dTimeVal[i] = at(punches.value(i));
        in.lTime[i] = in.dTimeVal[i] != kNoTime;
    }
    // Only segment 1 is built here, so the shift values go to index 0 and the schedule to the
    // first two entries of dKqVal. straightOvertimeFlagOfSegment covers the later segments.
    in.nType = 1;
    in.cCustId = kPerson;
    in.dKqVal[0] = at(span.left(5));
    in.dKqVal[1] = at(span.mid(6, 5));
    in.cJiaBan = word;
    in.nRestT[0] = rest;
    in.nJiaBT[0] = mid;
    in.cXiaDK[0] = x;
    // The flag text has one letter for each of three segments. The case sets the first, and the
    // other two stay "N" so that they cannot affect segment 1.
    in.cZLJiaB = z + QStringLiteral("-N-N");
    return in;
}

// The four punches of a pattern, taken from all four where its digit is "1".
QStringList withMiddle(const char* pattern, const QStringList& all)
{
    // The result always has four entries, with an empty text for a zero digit, so later punches
    // keep their index: "1101" gives on-duty, off-duty, nothing, early.
    QStringList punches;
    for (int i = 0; i < 4; ++i)
        punches << (pattern[i] == '1' ? all.at(i) : QString());
    return punches;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. A renamed test therefore needs its data slot renamed with it.
class TstCheckin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void unitRounding_data();
    void unitRounding();
    void straightOvertimeFlagOfSegment_data();
    void straightOvertimeFlagOfSegment();
    void guardedRows();
    void sameRowsTwice();
};

void TstCheckin::verdicts_data()
{
    // The order of these columns must match the order in which add() streams its values, and the
    // names and types must match the QFETCH calls in verdicts().
    QTest::addColumn<QString>("span"); // K1-K2
    QTest::addColumn<QStringList>("punches"); // on-duty, off-duty, late, early
    QTest::addColumn<QString>("rules");
    QTest::addColumn<int>("rest");
    QTest::addColumn<int>("mid");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("z");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("leaves");
    // The words expected in these two columns are 正常 normal, 曠職 absent, 遲到 late, 早退 left early, 遲早
    // both late and early, 加班 overtime and 未加 overtime not worked. 休加 and 法加 are overtime on a
    // rest day and on a statutory day.
    QTest::addColumn<QString>("onDuty");
    QTest::addColumn<QString>("offDuty");

    const QString day = QStringLiteral("09:00-18:00");
    // The last number, nT7, is the overtime unit in minutes. With the modes nT5 and nT6 at zero
    // there is neither grace nor limit, so one late or early minute already counts.
    const QString none = QStringLiteral("0 0 0 0 0 0 30");
    // Mode 3 in nT5 combines the grace of mode 2 with the limit of mode 1. The early side works
    // the same way with nT2, nT4 and nT6.
    const QString late3 = QStringLiteral("5 0 30 0 3 0 30"); // late grace 5, late limit 30
    const QString early3 = QStringLiteral("0 10 0 60 0 3 30"); // early grace 10, early limit 60
    const QString both = QStringLiteral("15 10 0 60 2 3 30");
    const QStringList noLeave;
    const QStringList sick = { QStringLiteral("病假 10:00|12:00") };
    auto add = [](const char* name, const QString& span, const QStringList& punches, const QString& rules, int rest,
                   int mid, const QString& x, const QString& z, const QString& word, const QStringList& leaves,
                   const QString& on, const QString& off) {
        QTest::newRow(name) << span << punches << rules << rest << mid << x << z << word << leaves << on << off;
    };
    // x is the exemption flag, z the straight overtime flag of segment 1. The empty word makes the
    // segment a regular one, any other word used here an overtime segment.
    const QString N = QStringLiteral("N"), Y = QStringLiteral("Y"), regular;

    // The leave overlap, on an attended segment.
    add("no registration clears the on-duty verdict", day, { "08:55", "18:05" }, none, 60, 0, N, N, regular, noLeave,
        "08:55||0|888", "18:05|正常|480|0");
    add("overtime registration is no leave", day, { "08:55", "18:05" }, none, 60, 0, N, N, regular,
        { "加班 08:00|19:00" }, "08:55||0|888", "18:05|正常|480|0");
    add("leave inside", day, { "08:55", "18:05" }, none, 60, 0, N, N, regular, sick, "08:55|病假|120|888",
        "18:05|正常|360|0");
    // The leave is clipped to the segment, giving 540 and not the two days. 540 - 60 rest - 540
    // leave would be -60, and the off-duty row shows 0.
    add("leave over the whole day, minutes not below 0", day, { "08:55", "18:05" }, none, 60, 0, N, N, regular,
        { "事假 2026-11-30 08:00|2026-12-02 08:00" }, "08:55|事假|540|888", "18:05|正常|0|0");
    // Only 09:00 to 10:00 lies inside the segment, so 60 minutes count as leave and 480 - 60 = 420
    // remain as absence.
    add("leave before the start", day, {}, none, 60, 0, N, N, regular, { "病假 08:00|10:00" }, "S|病假|60|888",
        "|曠職|420|888");
    add("leave past the end", day, {}, none, 60, 0, N, N, regular, { "病假 17:00|20:00" }, "S|病假|60|888",
        "|曠職|420|888");
    add("leave from a minute before the start counts its part inside", day, {}, none, 60, 0, N, N, regular,
        { "病假 08:59|10:00" }, "S|病假|60|888", "|曠職|420|888");
    add("leave from the scheduled end is no leave", day, {}, none, 60, 0, N, N, regular, { "病假 18:00|20:00" },
        "S||0|888", "|曠職|480|888");
    add("leave ending at the scheduled start is no leave", day, {}, none, 60, 0, N, N, regular, { "病假 07:00|09:00" },
        "S||0|888", "|曠職|480|888");
    add("leave from the last minute", day, {}, none, 60, 0, N, N, regular, { "病假 17:59|20:00" }, "S|病假|1|888",
        "|曠職|479|888");
    // 60 + 120 = 180 minutes. 事假 is later in the day but first in the list, so it gives the word
    // for the sum.
    add("two leaves add up, the first entered names the kind", day, {}, none, 60, 0, N, N, regular,
        { "事假 14:00|15:00", "病假 10:00|12:00" }, "S|事假|180|888", "|曠職|300|888");
    // The overlapping hour from 11:00 to 12:00 is counted once: 10:00 to 13:00 gives 180, where a
    // plain sum would give 240.
    add("a time entered twice counts once", day, {}, none, 60, 0, N, N, regular,
        { "病假 10:00|12:00", "病假 11:00|13:00" }, "S|病假|180|888", "|曠職|300|888");
    add("trip and outing count as leave", day, {}, none, 60, 0, N, N, regular, { "出差 13:00|18:00" }, "S|出差|300|888",
        "|曠職|180|888");

    // One and two punches.
    add("1100 attended", day, { "08:55", "18:05" }, none, 60, 0, N, N, regular, noLeave, "08:55||0|888",
        "18:05|正常|480|0");
    // Leaving at 19:40 is 100 minutes past the end, cut to 90 by the unit of 30. The overtime goes
    // on the on-duty row, while the off-duty row keeps the normal 480.
    add("1100 straight overtime", day, { "08:55", "19:40" }, none, 60, 0, N, Y, regular, noLeave, "08:55|加班|90|888",
        "19:40|正常|480|0");
    // Mid-period overtime is taken out of the normal minutes and stored separately: 480 - 30 =
    // 450, with 30 in the mid field.
    add("1100 mid-period overtime", day, { "08:55", "18:05" }, none, 60, 30, N, N, regular, noLeave, "08:55||0|888",
        "18:05|正常|450|30");
    // The on-duty row has room for one word, and overtime wins. The 120 minutes of leave still
    // come off the normal time, leaving 360.
    add("1100 straight overtime replaces the leave verdict", day, { "08:55", "19:40" }, none, 60, 0, N, Y, regular,
        sick, "08:55|加班|90|888", "19:40|正常|360|0");
    add("1000 absent", day, { "08:55" }, none, 60, 0, N, N, regular, noLeave, "08:55||0|888", "S|曠職|480|888");
    add("1000 exempt", day, { "08:55" }, none, 60, 0, Y, N, regular, noLeave, "08:55||0|888", "S|正常|480|0");
    add("1000 with leave", day, { "08:55" }, none, 60, 0, N, N, regular, { "病假 13:00|18:00" }, "08:55|病假|300|888",
        "S|曠職|180|888");
    add("0100 absent even when exempt", day, { "", "18:05" }, none, 60, 0, Y, N, regular, noLeave, "S||0|888",
        "18:05|曠職|480|888");
    add("0010 absent", day, { "", "", "09:20" }, none, 60, 0, N, N, regular, noLeave, "09:20||0|888", "S|曠職|480|888");
    add("0010 absent with leave", day, { "", "", "09:20" }, none, 60, 0, N, N, regular, sick, "09:20|病假|120|888",
        "S|曠職|360|888");
    // The exemption excuses the missing off-duty punch but not the late arrival: 480 - 20 = 460.
    // The off-duty punch is cleared here, whereas pattern 1000 leaves the old one.
    add("0010 exempt: late", day, { "", "", "09:20" }, none, 60, 0, Y, N, regular, noLeave, "09:20|遲到|20|888",
        "|正常|460|888");
    // Leave combined with a late or early verdict ends the judgement: the leave is stored, the
    // on-duty punch stays as it was, and the off-duty row is emptied with zero minutes.
    add("0010 exempt with leave: stop", day, { "", "", "09:20" }, none, 60, 0, Y, N, regular, sick, "S|病假|120|888",
        "||0|0");
    add("0001 absent", day, { "", "", "", "17:30" }, none, 60, 0, N, N, regular, noLeave, "S||0|888",
        "17:30|曠職|480|888");
    // With the early punch taken as the arrival, 09:00 to 17:30 is 510 minutes late. That exceeds
    // the 480 to be worked, so the normal minutes stop at 0.
    add("0001 exempt: the early punch is the arrival", day, { "", "", "", "17:30" }, none, 60, 0, Y, N, regular,
        noLeave, "17:30|遲到|510|888", "|正常|0|888");
    add("0110 late", day, { "", "18:05", "09:10" }, late3, 60, 0, N, N, regular, noLeave, "09:10|遲到|10|888",
        "18:05|正常|470|888");
    // Lateness is taken from the mid-period minutes here: normal time stays at 480 - 30 = 450 and
    // the mid field drops from 30 to 20. Without mid-period overtime the late minutes reduce the
    // normal time and mid is not written.
    add("0110 late with mid-period overtime", day, { "", "18:05", "09:10" }, late3, 60, 30, N, N, regular, noLeave,
        "09:10|遲到|10|888", "18:05|正常|450|20");
    // Past the limit the absence is the whole span of 540 minutes with no rest deducted, unlike a
    // missing punch, which gives 480. The limit itself, 30 minutes, still counts as late.
    add("0110 over the limit", day, { "", "18:05", "09:40" }, late3, 60, 0, N, N, regular, noLeave, "09:40||0|888",
        "18:05|曠職|540|888");
    add("0110 at the limit", day, { "", "18:05", "09:30" }, late3, 60, 0, N, N, regular, noLeave, "09:30|遲到|30|888",
        "18:05|正常|450|888");
    add("0110 within grace", day, { "", "18:05", "09:05" }, late3, 60, 0, N, N, regular, noLeave, "09:05||0|888",
        "18:05|正常|480|0");
    add("0110 mode 1 late", day, { "", "18:05", "09:10" }, QStringLiteral("0 0 30 0 1 0 30"), 60, 0, N, N, regular,
        noLeave, "09:10|遲到|10|888", "18:05|正常|470|888");
    add("0110 mode 1 absent", day, { "", "18:05", "09:31" }, QStringLiteral("0 0 30 0 1 0 30"), 60, 0, N, N, regular,
        noLeave, "09:31||0|888", "18:05|曠職|540|888");
    add("0110 mode 2 grace", day, { "", "18:05", "09:15" }, QStringLiteral("15 0 0 0 2 0 30"), 60, 0, N, N, regular,
        noLeave, "09:15||0|888", "18:05|正常|480|0");
    // Grace is a threshold and not a deduction: minute 15 costs nothing, minute 16 costs all 16.
    add("0110 mode 2 late", day, { "", "18:05", "09:16" }, QStringLiteral("15 0 0 0 2 0 30"), 60, 0, N, N, regular,
        noLeave, "09:16|遲到|16|888", "18:05|正常|464|888");
    add("0110 mode 0 late", day, { "", "18:05", "11:00" }, none, 60, 0, N, N, regular, noLeave, "11:00|遲到|120|888",
        "18:05|正常|360|888");
    add("0110 with leave: stop", day, { "", "18:05", "09:10" }, late3, 60, 0, N, N, regular, sick, "S|病假|120|888",
        "||0|0");
    add("0101 the early punch is the arrival", day, { "", "18:05", "", "17:30" }, none, 60, 0, N, N, regular, noLeave,
        "17:30|遲到|510|888", "18:05|正常|0|888");
    add("1001 early", day, { "08:55", "", "", "17:30" }, none, 60, 0, N, N, regular, noLeave, "08:55|早退|30|888",
        "17:30|正常|450|888");
    add("1001 exempt ignores the early punch", day, { "08:55", "", "", "17:30" }, none, 60, 0, Y, N, regular, noLeave,
        "08:55||0|888", "S|正常|480|0");
    add("1001 mode 1 absent", day, { "08:55", "", "", "16:59" }, QStringLiteral("0 0 0 60 0 1 30"), 60, 0, N, N,
        regular, noLeave, "08:55||0|888", "16:59|曠職|540|888");
    add("1001 mode 2 grace", day, { "08:55", "", "", "17:50" }, QStringLiteral("0 10 0 0 0 2 30"), 60, 0, N, N, regular,
        noLeave, "08:55||0|888", "17:50|正常|480|0");
    add("1001 with leave: stop", day, { "08:55", "", "", "17:30" }, none, 60, 0, N, N, regular, sick, "S|病假|120|888",
        "||0|0");
    // Without an early punch the late punch serves as the departure: 12:00 is 360 minutes before
    // the end, and 480 - 360 = 120.
    add("1010 early from the late punch", day, { "08:55", "", "12:00" }, none, 60, 0, N, N, regular, noLeave,
        "08:55|早退|360|888", "12:00|正常|120|888");
    add("1010 exempt", day, { "08:55", "", "12:00" }, none, 60, 0, Y, N, regular, noLeave, "08:55||0|888",
        "S|正常|480|0");
    // Both parts add up under one word: 10 late + 30 early = 40, so 440 normal minutes remain.
    add("0011 late and early", day, { "", "", "09:10", "17:30" }, none, 60, 0, N, N, regular, noLeave,
        "09:10|遲早|40|888", "17:30|正常|440|888");
    add("0011 both within grace", day, { "", "", "09:10", "17:55" }, both, 60, 0, N, N, regular, noLeave,
        "09:10||0|888", "17:55|正常|480|0");
    // Leaving 70 minutes early breaks the limit of 60, and that alone makes the whole segment
    // absent although the arrival is within grace.
    add("0011 early over the limit", day, { "", "", "09:10", "16:50" }, both, 60, 0, N, N, regular, noLeave,
        "09:10||0|888", "16:50|曠職|540|888");
    // A part within grace adds nothing to the sum, so the word is 早退 with 30 minutes and not 遲早
    // with 40.
    add("0011 late within grace, early", day, { "", "", "09:10", "17:30" }, both, 60, 0, N, N, regular, noLeave,
        "09:10|早退|30|888", "17:30|正常|450|888");
    add("0011 late, early within grace", day, { "", "", "09:20", "17:55" }, both, 60, 0, N, N, regular, noLeave,
        "09:20|遲到|20|888", "17:55|正常|460|888");
    add("0011 exempt: late only", day, { "", "", "09:20", "17:30" }, none, 60, 0, Y, N, regular, noLeave,
        "09:20|遲到|20|888", "|正常|460|888");
    add("0011 with leave: stop", day, { "", "", "09:10", "17:30" }, none, 60, 0, N, N, regular, sick, "S|病假|120|888",
        "||0|0");

    // Three, four or no punches.
    for (const char* p : { "1110", "1101", "1111" })
        add(p, day, withMiddle(p, { "08:55", "18:05", "10:00", "17:00" }), none, 60, 0, N, N, regular, noLeave,
            "08:55||0|888", "18:05|正常|480|0");
    add("1111 straight overtime", day, { "08:55", "19:40", "10:00", "17:00" }, none, 60, 0, N, Y, regular, noLeave,
        "08:55|加班|90|888", "19:40|正常|480|0");
    // The overtime word is written even when the minutes come to 0, so the flag decides the word
    // and the punch only the amount.
    add("1111 straight overtime of nothing", day, { "08:55", "18:00", "10:00", "17:00" }, none, 60, 0, N, Y, regular,
        noLeave, "08:55|加班|0|888", "18:00|正常|480|0");
    // With both on-duty and off-duty punches present, leave does not stop the judgement as it does
    // in the late and early patterns.
    add("1111 with leave is judged", day, { "08:55", "18:05", "10:00", "17:00" }, none, 60, 0, N, N, regular, sick,
        "08:55|病假|120|888", "18:05|正常|360|0");
    add("1011 early", day, { "08:55", "", "09:10", "17:30" }, none, 60, 0, N, N, regular, noLeave, "08:55|早退|30|888",
        "17:30|正常|450|888");
    // The early side treats mid-period overtime as the late side does: 480 - 60 = 420 stays, and
    // 60 - 30 = 30 is left in the mid field.
    add("1011 early with mid-period overtime", day, { "08:55", "", "09:10", "17:30" }, none, 60, 60, N, N, regular,
        noLeave, "08:55|早退|30|888", "17:30|正常|420|30");
    add("1011 within grace", day, { "08:55", "", "09:10", "17:50" }, early3, 60, 0, N, N, regular, noLeave,
        "08:55||0|888", "17:50|正常|480|0");
    add("1011 past grace", day, { "08:55", "", "09:10", "17:49" }, early3, 60, 0, N, N, regular, noLeave,
        "08:55|早退|11|888", "17:49|正常|469|888");
    add("1011 at the limit", day, { "08:55", "", "09:10", "17:00" }, early3, 60, 0, N, N, regular, noLeave,
        "08:55|早退|60|888", "17:00|正常|420|888");
    add("1011 over the limit", day, { "08:55", "", "09:10", "16:59" }, early3, 60, 0, N, N, regular, noLeave,
        "08:55||0|888", "16:59|曠職|540|888");
    add("1011 exempt", day, { "08:55", "", "09:10", "17:30" }, none, 60, 0, Y, N, regular, noLeave, "08:55||0|888",
        "S|正常|480|0");
    add("1011 with leave: stop", day, { "08:55", "", "09:10", "17:30" }, none, 60, 0, N, N, regular, sick,
        "S|病假|120|888", "||0|0");
    add("0111 late", day, { "", "18:05", "09:10", "17:30" }, late3, 60, 0, N, N, regular, noLeave, "09:10|遲到|10|888",
        "18:05|正常|470|888");
    add("0111 over the limit", day, { "", "18:05", "09:40", "17:30" }, late3, 60, 0, N, N, regular, noLeave,
        "09:40||0|888", "18:05|曠職|540|888");
    add("0111 with leave: stop", day, { "", "18:05", "09:10", "17:30" }, late3, 60, 0, N, N, regular, sick,
        "S|病假|120|888", "||0|0");
    add("0000 absent", day, {}, none, 60, 0, N, N, regular, noLeave, "S||0|888", "|曠職|480|888");
    // The exemption excuses a missing punch beside a real one, not a day without any punch. The
    // off-duty punch is cleared, while the on-duty one keeps its old value.
    add("0000 exempt is absent too", day, {}, none, 60, 0, Y, Y, regular, noLeave, "S||0|888", "|曠職|480|888");
    add("0000 with leave", day, {}, none, 60, 0, N, N, regular, { "病假 13:00|18:00" }, "S|病假|300|888",
        "|曠職|180|888");
    add("0000 leave over the segment, minutes not below 0", day, {}, none, 60, 0, N, N, regular, { "婚假 08:00|19:00" },
        "S|婚假|540|888", "|曠職|0|888");

    // Overtime segments.
    const QString ot = QStringLiteral("18:00-21:00");
    const QString w = verdict::Overtime;
    // Overtime segments put the counted minutes and their word on the off-duty row and leave its
    // mid field alone. Time outside the schedule does not count: 17:55 to 21:05 gives 180.
    add("ot 1100", ot, { "17:55", "21:05" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888", "21:05|加班|180|888");
    add("ot 1100 rest day word", ot, { "17:55", "21:05" }, none, 0, 0, N, N, verdict::RestOvertime, noLeave,
        "17:55||0|888", "21:05|休加|180|888");
    add("ot 1100 statutory word", ot, { "17:55", "21:05" }, none, 0, 0, N, N, verdict::LegalOvertime, noLeave,
        "17:55||0|888", "21:05|法加|180|888");
    // 18:00 to 20:29 is 149 minutes, cut down to 120 by the unit of 30. One minute more reaches
    // 150.
    add("ot 1001 below a unit", ot, { "17:55", "", "", "20:29" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888",
        "20:29|加班|120|888");
    add("ot 1001 at a unit", ot, { "17:55", "", "", "20:30" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888",
        "20:30|加班|150|888");
    add("ot 1001 unit 1", ot, { "17:55", "", "", "20:29" }, QStringLiteral("0 0 0 0 0 0 1"), 0, 0, N, N, w, noLeave,
        "17:55||0|888", "20:29|加班|149|888");
    add("ot 1001 unit missing counts whole minutes", ot, { "17:55", "", "", "20:29" }, QStringLiteral("0 0 0 0 0 0 0"),
        0, 0, N, N, w, noLeave, "17:55||0|888", "20:29|加班|149|888");
    add("ot 1010", ot, { "17:55", "", "19:10" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888", "19:10|加班|60|888");
    // The middle punches lie well inside the interval, so a result other than 180 would show that
    // one of them had been used as a start or an end.
    for (const char* p : { "1110", "1101", "1111" })
        add(qPrintable(QStringLiteral("ot %1").arg(QLatin1String(p))), ot,
            withMiddle(p, { "17:55", "21:05", "19:00", "20:00" }), none, 0, 0, N, N, w, noLeave, "17:55||0|888",
            "21:05|加班|180|888");
    add("ot 1011", ot, { "17:55", "", "19:00", "20:05" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888",
        "20:05|加班|120|888");
    // The late punch is the arrival and the off-duty punch the end: 18:40 to 21:00 is 140 minutes,
    // cut to 120.
    add("ot 0111", ot, { "", "21:05", "18:40", "20:05" }, none, 0, 0, N, N, w, noLeave, "18:40||0|888",
        "21:05|加班|120|888");
    add("ot 0000 not worked", ot, {}, none, 0, 0, N, N, w, noLeave, "S||0|888", "|未加|180|888");
    add("ot 0100 not worked even when exempt", ot, { "", "21:05" }, none, 0, 0, Y, N, w, noLeave, "S||0|888",
        "21:05|未加|180|888");
    add("ot 1000 exempt", ot, { "17:55" }, none, 0, 0, Y, N, w, noLeave, "17:55||0|888", "S|加班|180|888");
    add("ot 1000 not exempt", ot, { "17:55" }, none, 0, 0, N, N, w, noLeave, "17:55||0|888", "S|未加|180|888");
    // The late punch counts up to the scheduled end: 19:10 to 21:00 is 110 minutes, cut to 60 by
    // the unit of 60. The exemption changes only the word, not the amount.
    add("ot 0010 exempt", ot, { "", "", "19:10" }, QStringLiteral("0 0 0 0 0 0 60"), 0, 0, Y, N, w, noLeave,
        "19:10||0|888", "S|加班|60|888");
    add("ot 0010 not exempt", ot, { "", "", "19:10" }, QStringLiteral("0 0 0 0 0 0 60"), 0, 0, N, N, w, noLeave,
        "19:10||0|888", "S|未加|60|888");
    // Here the early punch counts as the start, 19:00 to 21:00, yet it is stored on the off-duty
    // row. Pattern 0101 stores the same punch on the on-duty row.
    add("ot 0001 exempt: stamped on the off-duty row", ot, { "", "", "", "19:00" }, none, 0, 0, Y, N, w, noLeave,
        "S||0|888", "19:00|加班|120|888");
    add("ot 0101 early punch on the on-duty row", ot, { "", "21:05", "", "19:00" }, none, 0, 0, N, N, w, noLeave,
        "19:00||0|888", "21:05|加班|120|888");
    add("ot 0110", ot, { "", "21:05", "19:00" }, none, 0, 0, N, N, w, noLeave, "19:00||0|888", "21:05|加班|120|888");
    add("ot 0011", ot, { "", "", "18:40", "20:05" }, none, 0, 0, N, N, w, noLeave, "18:40||0|888", "20:05|加班|60|888");
    add("ot with leave", ot, { "17:55", "21:05" }, none, 0, 0, N, N, w, { "病假 19:00|20:00" }, "17:55|病假|60|888",
        "21:05|加班|120|888");
    add("ot rest over the interval, minutes not below 0", ot, { "17:55", "21:05" }, none, 240, 0, N, N, w, noLeave,
        "17:55||0|888", "21:05|加班|0|888");
    add("ot ignores straight and mid-period overtime", ot, { "17:55", "22:05" }, none, 0, 45, N, Y, w, noLeave,
        "17:55||0|888", "22:05|加班|180|888");
}

void TstCheckin::verdicts()
{
    QFETCH(QString, span);
    QFETCH(QStringList, punches);
    QFETCH(QString, rules);
    QFETCH(int, rest);
    QFETCH(int, mid);
    QFETCH(QString, x);
    QFETCH(QString, z);
    QFETCH(QString, word);
    QFETCH(QStringList, leaves);
    QFETCH(QString, onDuty);
    QFETCH(QString, offDuty);

    const SegmentInput in = segment(span, punches, rest, mid, x, z, word);
    // Both rows carry the person and the scheduled times of the segment, so the match must succeed
    // and the cases depend on the verdict alone. They are built anew for each case, which restores
    // the markers.
    PaibanRows rows({ row(1, kPerson, in.dKqVal[0]), row(2, kPerson, in.dKqVal[1]) });
    const CheckinResult result = ccheckin(in, rulesOf(rules), 1, rows, leavesOf(leaves));
    // The found flags and failures are checked first, so a failed match is reported as such and
    // not as a wrong verdict.
    QVERIFY(result.onDutyFound);
    QVERIFY(result.offDutyFound);
    QVERIFY(result.failures.isEmpty());
    QCOMPARE(shown(rows.row(1)), onDuty);
    QCOMPARE(shown(rows.row(2)), offDuty);
}

void TstCheckin::unitRounding_data()
{
    QTest::addColumn<qint64>("secs");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("59 by 30") << qint64(59 * 60) << 30 << qint64(30);
    QTest::newRow("60 by 30") << qint64(60 * 60) << 30 << qint64(60);
    QTest::newRow("89 by 30") << qint64(89 * 60) << 30 << qint64(60);
    QTest::newRow("90 by 30") << qint64(90 * 60) << 30 << qint64(90);
    // One second short of 30 minutes still counts as 30 and two seconds short gives 0, which fixes
    // the tolerance at exactly one second.
    QTest::newRow("a hair below a unit counts as the unit") << qint64(30 * 60 - 1) << 30 << qint64(30);
    QTest::newRow("two seconds below a unit do not") << qint64(30 * 60 - 2) << 30 << qint64(0);
    QTest::newRow("no unit: whole minutes") << qint64(89 * 60 + 30) << 0 << qint64(89);
    QTest::newRow("zero") << qint64(0) << 30 << qint64(0);
    // Minus 10 minutes gives 0, where rounding down would give -30.
    QTest::newRow("below zero cuts toward zero") << qint64(-10 * 60) << 30 << qint64(0);
}

void TstCheckin::unitRounding()
{
    QFETCH(qint64, secs);
    QFETCH(int, unit);
    QFETCH(qint64, minutes);
    // unitRound takes and returns seconds, although its unit is in minutes.
    QCOMPARE(unitRound(secs, unit), minutes * 60);
}

void TstCheckin::straightOvertimeFlagOfSegment_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("straight");
    QTest::newRow("N-Y-N segment 1") << "N-Y-N" << 1 << false;
    QTest::newRow("N-Y-N segment 2") << "N-Y-N" << 2 << true;
    QTest::newRow("N-Y-N segment 3") << "N-Y-N" << 3 << false;
    QTest::newRow("N-N-Y segment 3") << "N-N-Y" << 3 << true;
    QTest::newRow("short text leaves segment 3 without") << "Y-Y" << 3 << false;
}

void TstCheckin::straightOvertimeFlagOfSegment()
{
    QFETCH(QString, flags);
    QFETCH(int, segment);
    QFETCH(bool, straight);
    SegmentInput in;
    in.cCustId = kPerson;
    in.nType = segment;
    // The six times fall at 8, 11, 14, 17, 20 and 23 o'clock, which makes three segments of three
    // hours, all on kDay.
    for (int i = 0; i < 6; ++i)
        in.dKqVal[i] = instantOf(kDay) + (8 + 3 * i) * 3600;
    in.lTime[0] = in.lTime[1] = true;
    in.dTimeVal[0] = in.scheduledStart();
    // Leaving one hour after the end gives 60 minutes, two full units of 30. There is overtime to
    // award in every case, and the flag alone decides.
    in.dTimeVal[1] = in.scheduledEnd() + 3600;
    in.cZLJiaB = flags;
    ReviewRules rules;
    rules.nT7 = 30;
    const SegmentVerdict v = judgeSegment(in, rules, {});
    // A verdict without a code counts as an empty text here, so the test does not tell an unset
    // code from an empty one.
    QCOMPARE(v.onDuty.code.value_or(QString()), straight ? verdict::Overtime : QString());
}

void TstCheckin::guardedRows()
{
    // The same attended segment serves all four blocks, and the default rules give the plain
    // result of 480 minutes. Only the rows and the pointer change.
    const SegmentInput in = segment(QStringLiteral("09:00-18:00"), { "08:55", "18:05" }, 60, 0, "N", "N", QString());
    const Instant K1 = in.dKqVal[0], K2 = in.dKqVal[1];
    const QString untouched = QStringLiteral("S|舊|999|888");

    // Another person at lnR and lnR + 1: nothing is written.
    {
        PaibanRows rows({ row(1, "000002", K1), row(2, "000002", K2) });
        const CheckinResult r = ccheckin(in, {}, 1, rows, {});
        QVERIFY(!r.onDutyFound && !r.offDutyFound);
        QCOMPARE(shown(rows.row(1)), untouched);
        QCOMPARE(shown(rows.row(2)), untouched);
    }
    // The on-duty row has another time: only the off-duty row is written.
    {
        // One minute of difference in the scheduled time is enough to reject the row. The two rows
        // are matched independently, so the off-duty verdict is still written.
        PaibanRows rows({ row(1, kPerson, K1 + 60), row(2, kPerson, K2) });
        const CheckinResult r = ccheckin(in, {}, 1, rows, {});
        QVERIFY(!r.onDutyFound && r.offDutyFound);
        QCOMPARE(shown(rows.row(1)), untouched);
        QCOMPARE(shown(rows.row(2)), QStringLiteral("18:05|正常|480|0"));
    }
    // The off-duty row is the one at lnR itself; the row after it is another day's.
    {
        // The on-duty time is nowhere in these rows, and the off-duty time is at 1 and 3. Row 1 is
        // taken although it is the place where the on-duty row is normally found.
        PaibanRows rows({ row(1, kPerson, K2), row(2, kPerson, K2 + 86400), row(3, kPerson, K2) });
        const CheckinResult r = ccheckin(in, {}, 1, rows, {});
        QVERIFY(!r.onDutyFound && r.offDutyFound);
        QCOMPARE(shown(rows.row(1)), QStringLiteral("18:05|正常|480|0"));
        QCOMPARE(shown(rows.row(2)), untouched);
        QCOMPARE(shown(rows.row(3)), untouched); // lnR + 2 is never looked at
    }
    // A pointer past the last row writes nothing and fails nothing.
    {
        PaibanRows rows({ row(1, kPerson, K1), row(2, kPerson, K2) });
        const CheckinResult r = ccheckin(in, {}, 3, rows, {});
        QVERIFY(!r.onDutyFound && !r.offDutyFound && r.failures.isEmpty());
        QCOMPARE(shown(rows.row(1)), untouched);
    }
}

void TstCheckin::sameRowsTwice()
{
    // A second judgement over the same rows replaces the first one's verdicts.
    const SegmentInput late = segment(QStringLiteral("09:00-18:00"), { "", "18:05", "09:10" }, 60, 0, "N", "N", {});
    const SegmentInput attended = segment(QStringLiteral("09:00-18:00"), { "08:55", "18:05" }, 60, 0, "N", "N", {});
    PaibanRows rows({ row(1, kPerson, late.dKqVal[0]), row(2, kPerson, late.dKqVal[1]) });
    ccheckin(late, {}, 1, rows, {});
    QCOMPARE(shown(rows.row(1)), QStringLiteral("09:10|遲到|10|888"));
    ccheckin(attended, {}, 1, rows, {});
    QCOMPARE(shown(rows.row(1)), QStringLiteral("08:55||0|888"));
    QCOMPARE(shown(rows.row(2)), QStringLiteral("18:05|正常|480|0"));
}

// This main function runs the test class without creating an application object. The moc include
// below it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(TstCheckin)
#include "tst_checkin.moc"
