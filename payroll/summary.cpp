#include "payroll/summary.h"

#include "attendance/review/verdicts.h"
#include "attendance/rules/rules.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTime>
#include <array>
#include <cstring>
#include <optional>

namespace payroll {

namespace v = attendance::verdict;

namespace {

const QString kTable = QStringLiteral("kqhzlb3");

// Places of the numbers in summaryNumberFields().
enum Number {
    NormalMin,
    LateMin,
    EarlyMin,
    AbsentMin,
    OvertimeMin,
    RestOvertimeMin,
    LegalOvertimeMin,
    TripMin,
    OutingMin,
    SickMin,
    PersonalMin,
    InjuryMin,
    MarriageMin,
    MaternityMin,
    BereavementMin,
    LateEarlyMin,
    NormalCount,
    LateCount,
    EarlyCount,
    AbsentCount,
    OvertimeCount,
    RestOvertimeCount,
    LegalOvertimeCount,
    LateEarlyCount,
    HolidayDays,
    SnackCount,
    NoOvertimeCount,
    RotationMin,
    AttendanceDays,
    NumberCount
};

using Totals = std::array<double, NumberCount>;

// A character of a stored text, whichever form holds it: the engine's UTF-8
// bytes are read in place while they are ASCII (every stored date and time).
char16_t unitAt(const QString& text, qsizetype i)
{
    return text.at(i).unicode();
}
char16_t unitAt(QByteArrayView text, qsizetype i)
{
    return char16_t(uchar(text.at(i)));
}

QString characters(const QString& text)
{
    return text;
}
QString characters(QByteArrayView ascii)
{
    return QString::fromLatin1(ascii);
}

bool isAscii(QByteArrayView text)
{
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The number of `count` digits at `at`, or -1 when any of them is not a digit.
template <typename Text> int digitsAt(const Text& text, qsizetype at, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(text, at + i);
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The stored form of a date read digit by digit: the summary reads one per
// expected punch. Invalid when impossible, as fromString gives it; nullopt
// when the text is not in that form.
template <typename Text> std::optional<QDate> plainDate(const Text& text)
{
    if (text.size() >= 10 && (unitAt(text, 4) == u'-' || unitAt(text, 4) == u'/')
        && unitAt(text, 7) == unitAt(text, 4)) {
        const int y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return std::nullopt;
}

// A date as the tables store it (YYYY-MM-DD, or with "/"), from its first ten characters.
QDate storedDate(const QString& text)
{
    if (const std::optional<QDate> d = plainDate(text))
        return *d;
    QString d = text.left(10);
    d.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDate::fromString(d, Qt::ISODate);
}

// The same from the engine's bytes; text that is not ASCII is read as its characters.
QDate storedDate(QByteArrayView text)
{
    if (!isAscii(text))
        return storedDate(QString::fromUtf8(text));
    if (const std::optional<QDate> d = plainDate(text))
        return *d;
    return storedDate(QString::fromLatin1(text));
}

// A date and time as the tables store it ("YYYY-MM-DD HH:MM:SS", ISO with "T", to the minute).
template <typename Text> bool storedDateTime(const Text& text, QDate* date, QTime* time)
{
    if constexpr (std::is_same_v<Text, QByteArrayView>) {
        if (!isAscii(text))
            return storedDateTime(QString::fromUtf8(text), date, time);
    }
    if (text.size() < 16)
        return false;
    *date = storedDate(text);
    const int h = digitsAt(text, 11, 2), m = unitAt(text, 13) == u':' ? digitsAt(text, 14, 2) : -1;
    const bool seconds = text.size() >= 19 && unitAt(text, 16) == u':';
    const int sec = seconds ? digitsAt(text, 17, 2) : 0;
    if (h >= 0 && m >= 0 && sec >= 0 && (seconds || text.size() == 16)) {
        *time = QTime(h, m, sec); // invalid when impossible
    } else {
        const QString whole = characters(text);
        *time = QTime::fromString(whole.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!time->isValid())
            *time = QTime::fromString(whole.mid(11, 5), QStringLiteral("HH:mm"));
    }
    return date->isValid() && time->isValid();
}

// The punch lies later than the night-snack time of the row's day.
bool earnsSnack(const NightSnack& snack, const QDate& day, QByteArrayView punch)
{
    if (!snack.set || !day.isValid())
        return false;
    QDate d;
    QTime t;
    if (!storedDateTime(punch, &d, &t))
        return false;
    const QTime at(snack.hour, snack.minute);
    if (!at.isValid())
        return false;
    return d > day || (d == day && t > at);
}

struct VerdictRule {
    int minutes = -1; // the field the minutes go to; -1 none
    int count = -1; // the field counted; -1 none
    bool countOnlyPositive = false;
    bool snackTest = false;
    bool attendanceDay = false;
    bool straightOvertime = false; // 加班: on an on-duty row, its snack is judged on the next row
};

// By the verdict's UTF-8, as the engine hands the stored word over.
const QHash<QByteArray, VerdictRule>& verdictRules()
{
    static const QHash<QByteArray, VerdictRule> rules {
        { v::Normal.toUtf8(), { NormalMin, NormalCount, true, false, true } },
        { v::Late.toUtf8(), { LateMin, LateCount } },
        { v::Early.toUtf8(), { EarlyMin, EarlyCount } },
        { v::Absent.toUtf8(), { AbsentMin, AbsentCount, true } },
        { v::Overtime.toUtf8(), { OvertimeMin, OvertimeCount, false, true, false, true } },
        { v::RestOvertime.toUtf8(), { RestOvertimeMin, RestOvertimeCount, false, true } },
        { v::LegalOvertime.toUtf8(), { LegalOvertimeMin, LegalOvertimeCount, false, true } },
        { v::LateAndEarly.toUtf8(), { LateEarlyMin, LateEarlyCount } },
        { v::Holiday.toUtf8(), { -1, HolidayDays } },
        { v::NoOvertime.toUtf8(), { -1, NoOvertimeCount } },
        // Rotation rest and outings copied onto a row count the day as attended.
        { v::LeaveKinds[2].toUtf8(), { -1, -1, false, false, true } },
        { v::Outing.toUtf8(), { -1, -1, false, false, true } },
    };
    return rules;
}

// The field a registration of the kind adds its minutes to; -1 for none ("加班" among them).
int registrationField(const QString& kind)
{
    static const QHash<QString, int> fields {
        { v::Trip, TripMin },
        { v::Outing, OutingMin },
        { v::LeaveKinds[0], SickMin },
        { v::LeaveKinds[1], PersonalMin },
        { v::LeaveKinds[2], RotationMin },
        { v::LeaveKinds[3], InjuryMin },
        { v::LeaveKinds[4], MarriageMin },
        { v::LeaveKinds[5], MaternityMin },
        { v::LeaveKinds[6], BereavementMin },
    };
    return fields.value(kind, -1);
}

// One person's expected punches, walked in stored order.
class PersonWalk {
public:
    PersonWalk(Totals* totals, const NightSnack& snack)
        : m_t(totals)
        , m_snack(snack)
    {
    }

    // The row's fields as the engine stores them (UTF-8), read in place.
    void add(QByteArrayView dateText, QByteArrayView punch, QByteArrayView verdict, double minutes, double midOvertime,
        QByteArrayView ordinal)
    {
        Totals& t = *m_t;
        // A straight-overtime verdict stands on the on-duty row, whose punch is the
        // arrival: its night snack is judged by the off-duty punch on the next row.
        // Rest-day and holiday overtime are judged by the row's own punch.
        if (m_pendingSnack) {
            m_pendingSnack = false;
            if (dateText == m_pendingDate && ordinal.toInt() == m_pendingOrdinal + 1
                && earnsSnack(m_snack, storedDate(dateText), punch))
                t[SnackCount] += 1;
        }
        // Mid-period overtime is credited on whatever row carries it, once.
        if (midOvertime != 0)
            t[OvertimeMin] += midOvertime;
        if (verdict.isEmpty())
            return;
        // The key wraps the engine's bytes without copying them.
        const auto found = verdictRules().constFind(QByteArray::fromRawData(verdict.data(), verdict.size()));
        if (found == verdictRules().constEnd())
            return; // leave kinds, trips: counted from the registrations
        const VerdictRule& r = *found;
        if (r.minutes >= 0)
            t[r.minutes] += minutes;
        if (r.count >= 0 && (!r.countOnlyPositive || minutes > 0))
            t[r.count] += 1;
        if (r.snackTest) {
            const int n = ordinal.toInt();
            if (n % 2 == 1 && r.straightOvertime) {
                m_pendingSnack = true;
                keep(&m_pendingDate, dateText);
                m_pendingOrdinal = n;
            } else if (earnsSnack(m_snack, storedDate(dateText), punch)) {
                t[SnackCount] += 1;
            }
        }
        if (r.attendanceDay && dateText != m_marker) {
            t[AttendanceDays] += 1;
            keep(&m_marker, dateText);
        }
    }

private:
    // A date kept for the rows after: its bytes copied into the room it has.
    static void keep(QByteArray* to, QByteArrayView from)
    {
        to->resize(from.size());
        if (!from.isEmpty())
            std::memcpy(to->data(), from.data(), size_t(from.size()));
    }

    Totals* m_t;
    const NightSnack& m_snack;
    QByteArray m_marker; // the date of the last attendance day counted
    bool m_pendingSnack = false;
    QByteArray m_pendingDate;
    int m_pendingOrdinal = 0;
};

struct Person {
    QString id, name, department, category;
};

} // namespace

const QStringList& summaryPersonFields()
{
    static const QStringList f { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("部门名称"),
        QStringLiteral("人员类别") };
    return f;
}

const QStringList& summaryNumberFields()
{
    static const QStringList f {
        QStringLiteral("正常分数"),
        QStringLiteral("迟到分数"),
        QStringLiteral("早退分数"),
        QStringLiteral("旷工分数"),
        QStringLiteral("加班分数"),
        QStringLiteral("休加分数"),
        QStringLiteral("法加分数"),
        QStringLiteral("出差分数"),
        QStringLiteral("公出分数"),
        QStringLiteral("病假分数"),
        QStringLiteral("事假分数"),
        QStringLiteral("公伤分数"),
        QStringLiteral("婚假分数"),
        QStringLiteral("产假分数"),
        QStringLiteral("丧假分数"),
        QStringLiteral("迟早分数"),
        QStringLiteral("正常次数"),
        QStringLiteral("迟到次数"),
        QStringLiteral("早退次数"),
        QStringLiteral("旷工次数"),
        QStringLiteral("加班次数"),
        QStringLiteral("休加次数"),
        QStringLiteral("法加次数"),
        QStringLiteral("迟早次数"),
        QStringLiteral("休假天数"),
        QStringLiteral("夜宵次数"),
        QStringLiteral("未加次数"),
        QStringLiteral("轮休分数"),
        QStringLiteral("出勤天数"),
    };
    return f;
}

QStringList summaryFields()
{
    return summaryPersonFields() + summaryNumberFields();
}

QSqlTableModel* newSummaryModel(QObject* parent)
{
    auto* model = new QSqlTableModel(parent, rt::Database::db());
    model->setTable(kTable);
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->select();
    return model;
}

void declareSummaryTable()
{
    rt::TableDecl t;
    t.name = kTable;
    for (const QString& f : summaryPersonFields())
        t.col(f, QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    // Sums of minutes as the review and the registrations store them, and counts.
    for (const QString& f : summaryNumberFields())
        t.col(f, QStringLiteral("NUMERIC NOT NULL DEFAULT 0"));
    t.indexes << rt::IndexDecl { kTable + QStringLiteral("_用户编号"), rt::q(QStringLiteral("用户编号")), false };
    // Rebuilt whole by every run: no row is ever marked.
    t.markDeleted = false;
    rt::Schema::declare(t);
}

QString derivedPeriodText(const PeriodSpelling& spelling)
{
    QSqlQuery first(rt::Database::db());
    first.setForwardOnly(true);
    if (!first.exec(QStringLiteral("SELECT \"考勤日期\" FROM \"paiban\" ORDER BY \"用户编号\", rowid LIMIT 1"))
        || !first.next())
        return spelling.none;
    // The row before the last; the only row when there is one.
    QSqlQuery last(rt::Database::db());
    last.setForwardOnly(true);
    last.exec(QStringLiteral("SELECT \"考勤日期\" FROM \"paiban\" ORDER BY \"用户编号\" DESC, rowid DESC LIMIT 2"));
    QString end;
    while (last.next())
        end = last.value(0).toString();
    const QString fmt = QStringLiteral("yyyy/MM/dd");
    const QDate s = storedDate(first.value(0).toString());
    const QDate e = storedDate(end);
    return s.toString(fmt) + spelling.separator + e.toString(fmt);
}

DatePeriod periodOf(const QString& text)
{
    DatePeriod p;
    if (text.size() < 21)
        return p;
    const QString fmt = QStringLiteral("yyyy/MM/dd");
    const QDate s = QDate::fromString(text.left(10), fmt);
    const QDate e = QDate::fromString(text.right(10), fmt);
    if (s.isValid() && e.isValid()) {
        p.start = s;
        p.end = e;
    }
    return p;
}

NightSnack readNightSnack()
{
    NightSnack snack;
    const QString section = attendance::rules::kRulesSection;
    if (!rt::iniHas(section, QStringLiteral("lcValue8")))
        return snack;
    const QString text = rt::iniText(section, QStringLiteral("lcValue8"), 4);
    snack.set = true;
    snack.hour = int(rt::leadingNumber(text.left(2)));
    snack.minute = int(rt::leadingNumber(text.mid(2, 2)));
    return snack;
}

SummaryResult runSummary(
    const QString& periodText, const NightSnack& snack, const attendance::rules::Progress& progress)
{
    SummaryResult result;
    const DatePeriod period = periodOf(periodText);
    if (!period.isSet())
        return result;
    result.ran = true;
    QSqlDatabase db = rt::Database::db();

    QList<Person> persons;
    QHash<QString, int> place;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\" FROM \"customer\" "
                                   "ORDER BY \"用户编号\""))) {
            result.error = q.lastError().text();
            return result;
        }
        while (q.next()) {
            const QString id = q.value(0).toString();
            place.insert(id, int(persons.size()));
            persons.append({ id, q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
        }
        // A read stopped part way would leave the persons after it without a summary row.
        if (q.lastError().isValid()) {
            result.error = q.lastError().text();
            return result;
        }
    }
    if (progress.reset)
        progress.reset(int(
            rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"customer\" WHERE \"使用标记\" <> 0")).toInt()));

    QList<Totals> totals(persons.size());
    for (Totals& t : totals)
        t.fill(0);

    {
        // Read through the engine's own statement: a month holds a row per expected punch.
        rt::Statement q(QStringLiteral("SELECT \"用户编号\", \"考勤日期\", \"打卡时间\", \"审定项\", \"审定值\", "
                                       "\"中途加班\", \"次数\" FROM \"paiban\" ORDER BY \"用户编号\", rowid"));
        if (!q.ok()) {
            result.error = q.error().text;
            return result;
        }
        QByteArray current;
        std::optional<PersonWalk> walk;
        bool known = false;
        int seen = 0;
        rt::EngineError failed;
        // The text before its length, as the engine wants them asked for.
        auto text = [&q](int column) {
            const char* utf8 = q.utf8(column);
            return QByteArrayView(utf8, q.bytes(column));
        };
        while (q.next(&failed)) {
            const QByteArrayView id = text(0);
            if (!walk.has_value() || id != current) {
                current = id.toByteArray();
                const int at = place.value(QString::fromUtf8(current), -1);
                known = at >= 0;
                walk.emplace(known ? &totals[at] : nullptr, snack);
                // Reading the punches is the long part: progress moves person by person.
                if (known && progress.update)
                    progress.update(++seen);
            }
            // Punches of a person no longer in `customer` are not summed.
            if (known)
                walk->add(text(1), text(2), text(3), q.real(4), q.real(5), text(6));
        }
        if (!failed.ok()) {
            result.error = failed.text;
            return result;
        }
    }

    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                "SELECT \"用户编号\", \"类型\", \"开始时间\", \"天数\", \"时数\", \"分数\" FROM \"dengji\""))) {
            result.error = q.lastError().text();
            return result;
        }
        while (q.next()) {
            const int at = place.value(q.value(0).toString(), -1);
            const int field = registrationField(q.value(1).toString());
            if (at < 0 || field < 0)
                continue;
            const QDate start = storedDate(q.value(2).toString());
            if (!start.isValid() || start < period.start || start > period.end)
                continue;
            totals[at][field] += 1440 * q.value(3).toDouble() + 60 * q.value(4).toDouble() + q.value(5).toDouble();
        }
        if (q.lastError().isValid()) {
            result.error = q.lastError().text();
            return result;
        }
    }

    // Its commit names why the rows could not be written (a full disk, a file-size limit).
    rt::Transaction tx;
    rt::EngineError error;
    if (!rt::Database::zap(kTable, &error)) {
        result.error = error.text;
        return result;
    }
    QStringList names, marks;
    for (const QString& f : summaryFields()) {
        names << rt::q(f);
        marks << QStringLiteral("?");
    }
    rt::Statement insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(rt::q(kTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    if (!insert.ok()) {
        result.error = insert.error().text;
        return result;
    }
    for (int i = 0; i < persons.size(); ++i) {
        const Person& p = persons.at(i);
        // A person's field without a value stays without one.
        insert.bind(0, QVariant(p.id));
        insert.bind(1, QVariant(p.name));
        insert.bind(2, QVariant(p.department));
        insert.bind(3, QVariant(p.category));
        for (int n = 0; n < NumberCount; ++n)
            insert.bind(4 + n, totals.at(i)[n]);
        if (!insert.exec(&error)) {
            result.error = error.text;
            return result;
        }
        ++result.persons;
    }
    if (!tx.commit(&result.error)) {
        result.persons = 0;
        return result;
    }
    if (progress.update)
        progress.update(result.persons);
    result.ok = true;
    return result;
}

} // namespace payroll
