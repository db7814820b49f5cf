/*
 * Keeps a moving window over the expected punches in a deque ordered by record number. Lookups
 * extend the window at its back by reading further chunks, writes change rows in memory and mark
 * the fields touched, and release stores the marked rows and drops them from the front. A walk
 * therefore has to go forwards, as a released row is not read again. The first failure of a read
 * or a store stays in m_error and stops further reading and releasing. Rows given directly use the
 * same lookups and writes without a table behind them.
 */
#include "attendance/review/punchrows.h"

#include "platform/runtime/database.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace attendance::review {

namespace {

// Index i belongs to bit 1 << i of Row::changed, and store binds its values in this same order.
const char* const kFields[4] = { "打卡时间", "审定项", "审定值", "中途加班" };

// Rows read at a time: enough to make the reads cheap, few enough to hold.
constexpr int kChunk = 512;

// A text or blob becomes Other and its content is not kept. Since Other never equals computed
// minutes, a verdict written over it counts as a change.
Minutes minutesOf(const rt::Statement& s, int column)
{
    Minutes m;
    switch (s.type(column)) {
    case rt::Statement::Type::Null:
        break;
    case rt::Statement::Type::Integer:
        m.kind = Minutes::Whole;
        m.whole = s.integer(column);
        break;
    case rt::Statement::Type::Real:
        m.kind = Minutes::Fraction;
        m.fraction = s.real(column);
        break;
    default:
        m.kind = Minutes::Other;
        break;
    }
    return m;
}

void bindMinutes(rt::Statement& s, int parameter, const Minutes& m)
{
    if (m.kind == Minutes::Whole)
        s.bind(parameter, m.whole);
    else if (m.kind == Minutes::Fraction)
        s.bind(parameter, m.fraction);
    else
        s.bindNull(parameter);
}

} // namespace

// Keeps half minutes exact: 5400 seconds give Whole 90, while 90 seconds give Fraction 1.5.
Minutes Minutes::ofSecs(qint64 secs)
{
    Minutes m;
    if (secs % 60 == 0) {
        m.kind = Whole;
        m.whole = secs / 60;
    } else {
        m.kind = Fraction;
        m.fraction = double(secs) / 60.0;
    }
    return m;
}

QVariant Minutes::value() const
{
    switch (kind) {
    case Whole:
        return QVariant(whole);
    case Fraction:
        return QVariant(fraction);
    default:
        return QVariant();
    }
}

QVariant PaibanRows::Row::field(int i) const
{
    switch (i) {
    case 0:
        return punch == kNoTime ? QVariant() : QVariant(instantText(punch));
    case 1:
        return code;
    case 2:
        return value.value();
    default:
        return mid.value();
    }
}

// The table: its next rows in stored order, read a chunk at a time (the
// statement is done between chunks, so writes to rows already read never meet
// a read in progress), and the writes of changed rows.
struct PaibanRows::Table {
    rt::Statement select;
    qint64 next = 0; // the record number to read from
    bool exhausted = false;
    // Four field bits make 16 combinations; slot 0 stays unused because release passes on changed
    // rows only.
    std::optional<rt::Statement> updates[16]; // by Field bits, prepared when first needed
    int stored = 0;

    Table()
        : select(QStringLiteral(
            "SELECT rowid, \"用户编号\", \"考勤日期\", \"考勤时间\", \"打卡时间\", \"审定项\", \"审定值\", "
            "\"中途加班\" FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT %2")
                     .arg(rt::Database::qualified(QStringLiteral("paiban")))
                     .arg(kChunk))
    {
    }

    // Appends the next chunk; false at the end of the table or on a failure.
    bool read(std::deque<Row>& rows, QString* error)
    {
        // Once the end or a failure is reached, the table is not queried again.
        if (exhausted)
            return false;
        select.bind(0, next);
        rt::EngineError failure;
        int n = 0;
        while (select.next(&failure)) {
            Row r;
            r.recno = select.integer(0);
            r.person = select.text(1);
            r.day = select.text(2).left(10);
            r.scheduled = instantOf(select.utf8(3), select.bytes(3));
            // A null punch keeps the defaults, no time and exact, so writing "no punch" over it
            // changes nothing. A text that cannot be parsed also gives no time but is not exact,
            // so the same write replaces it with null.
            if (!select.isNull(4)) {
                const char* const punch = select.utf8(4);
                const int size = select.bytes(4);
                r.punch = instantOf(punch, size);
                // Only the punch's own form is taken as that punch: anything else is rewritten.
                r.punchExact = r.punch != kNoTime && size == 19 && punch[10] == ' ';
            }
            r.code = select.text(5);
            r.value = minutesOf(select, 6);
            r.mid = minutesOf(select, 7);
            // The next chunk starts after the last row seen, so gaps in the record numbers do no
            // harm.
            next = r.recno + 1;
            rows.push_back(std::move(r));
            ++n;
        }
        // Rows read before the failure stay in the deque; the error text is what tells the caller
        // that the walk is incomplete.
        if (failure) {
            *error = failure.text;
            exhausted = true;
            return false;
        }
        // A short chunk marks the end. If the row count is an exact multiple of 512, one more read
        // finds nothing and returns false.
        exhausted = n < kChunk;
        return n > 0;
    }

    // Writes the row's changed fields, one statement per set of fields, so
    // that fields the run did not change are never written again.
    bool store(const Row& r, QString* error)
    {
        // The bits select the statement: changed = 5 is PunchField + ValueField, so slot 5 sets
        // 打卡时间 and 审定值 and is reused for later rows with the same set.
        std::optional<rt::Statement>& update = updates[r.changed];
        if (!update) {
            QStringList sets;
            for (int i = 0; i < 4; ++i) {
                if (r.changed & (1u << i))
                    sets << rt::q(QString::fromUtf8(kFields[i])) + QStringLiteral(" = ?");
            }
            update.emplace(
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                    .arg(rt::Database::qualified(QStringLiteral("paiban")), sets.join(QStringLiteral(", "))));
        }
        // The parameters must follow the order of the SET list built above, with the record number
        // last.
        int at = 0;
        if (r.changed & PunchField) {
            if (r.punch == kNoTime)
                update->bindNull(at++);
            else
                update->bind(at++, instantText(r.punch));
        }
        if (r.changed & CodeField)
            update->bind(at++, r.code);
        if (r.changed & ValueField)
            bindMinutes(*update, at++, r.value);
        if (r.changed & MidField)
            bindMinutes(*update, at++, r.mid);
        update->bind(at, r.recno);
        rt::EngineError failure;
        if (!update->exec(&failure)) {
            *error = failure.text;
            return false;
        }
        ++stored;
        return true;
    }
};

PaibanRows::PaibanRows()
    : m_table(std::make_unique<Table>())
{
    if (!m_table->select.ok())
        m_error = m_table->select.error().text;
}

// Sorting is needed because find searches by halves. Without a table, find reads nothing and
// release drops nothing.
PaibanRows::PaibanRows(std::vector<Row> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.recno < b.recno; });
    for (Row& r : rows) {
        r.changed = 0;
        m_rows.push_back(std::move(r));
    }
}

PaibanRows::~PaibanRows() = default;

// Reads on until the last held row reaches recno, then searches. With rows 5 and 9 held, asking
// for 7 lands on 9 and returns nullptr. The pointer stays valid while later chunks are appended,
// but not once release drops the row.
PaibanRows::Row* PaibanRows::find(qint64 recno) const
{
    while (m_table && m_error.isEmpty() && (m_rows.empty() || m_rows.back().recno < recno)
        && m_table->read(m_rows, &m_error)) { }
    const auto it
        = std::lower_bound(m_rows.begin(), m_rows.end(), recno, [](const Row& r, qint64 n) { return r.recno < n; });
    return it != m_rows.end() && it->recno == recno ? &*it : nullptr;
}

// The lookup is there to load the first chunk. After a release the answer is the first row still
// held.
qint64 PaibanRows::firstRecno() const
{
    find(1);
    return m_rows.empty() ? 1 : m_rows.front().recno;
}

const PaibanRows::Row* PaibanRows::row(qint64 recno) const
{
    return find(recno);
}

// A missing record number ends the run just as another person or day does. If 10 to 12 match and
// 13 does not, the count from 10 is 3.
int PaibanRows::dayRun(qint64 recno, const QString& person, const QString& day) const
{
    int n = 0;
    for (const Row* r = row(recno); r && r->person == person && r->day == day; r = row(recno + n))
        ++n;
    return n;
}

std::optional<PunchRows::Key> PaibanRows::key(qint64 recno) const
{
    const Row* r = row(recno);
    if (!r)
        return std::nullopt;
    return Key { r->person, r->scheduled };
}

// Takes over the fields given in w and marks those that differ; nothing reaches the table until
// release.
bool PaibanRows::write(qint64 recno, const RowWrite& w, QString* error)
{
    Row* r = find(recno);
    if (!r) {
        if (error)
            *error = QStringLiteral("第 %1 筆應到記錄不存在").arg(recno);
        return false;
    }
    // The same instant stored in another form, such as with "T" or without seconds, is still
    // marked, so that the standard text replaces it.
    if (w.punch && (*w.punch != r->punch || !r->punchExact)) {
        r->punch = *w.punch;
        r->punchExact = true;
        r->changed |= PunchField;
    }
    // The verdict is never empty of a value: the field holds text.
    if (w.code && (w.code->isNull() ? QStringLiteral("") : *w.code) != r->code) {
        r->code = w.code->isNull() ? QStringLiteral("") : *w.code;
        r->changed |= CodeField;
    }
    if (w.valueSecs) {
        const Minutes m = Minutes::ofSecs(*w.valueSecs);
        // The kind is compared too, so a stored real 90.0 is replaced by the integer 90.
        if (!(m == r->value)) {
            r->value = m;
            r->changed |= ValueField;
        }
    }
    if (w.midSecs) {
        const Minutes m = Minutes::ofSecs(*w.midSecs);
        if (!(m == r->mid)) {
            r->mid = m;
            r->changed |= MidField;
        }
    }
    return true;
}

bool PaibanRows::release(qint64 recno)
{
    if (!m_error.isEmpty())
        return false;
    // Rows given directly stay to be looked at.
    if (!m_table)
        return true;
    // The row at recno itself stays. A row is dropped after its store succeeds, so a refused one
    // remains at the front, while those before it have already been written.
    while (!m_rows.empty() && m_rows.front().recno < recno) {
        if (m_rows.front().changed && !m_table->store(m_rows.front(), &m_error))
            return false;
        m_rows.pop_front();
    }
    return true;
}

int PaibanRows::rowsStored() const
{
    return m_table ? m_table->stored : 0;
}

} // namespace attendance::review
