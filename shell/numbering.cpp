#include "shell/numbering.h"

#include "platform/runtime/profile.h"
#include "shell/schema_people.h"

#include <QSet>
#include <QSqlQuery>

namespace shell {

QString& gcYhbh()
{
    static QString value;
    return value;
}

int keyWidth(const QString& keyField)
{
    const QString f = keyField.trimmed();
    if (f == u"分配编号")
        return 8;
    if (f == u"用户编号" || f == u"序号")
        return 6;
    return 4;
}

namespace {

// The number with zeros in front up to the width, after `prefix` (at most one character).
QString padded(qint64 n, int width, const char* prefix = "")
{
    char text[24];
    const int lead = prefix[0] ? 1 : 0;
    text[0] = prefix[0];
    return QString::fromLatin1(text, lead + rt::zeroPadded(n, width, text + lead));
}

} // namespace

struct Numbering::Private {
    QString table;
    bool numbered = false; // the table has a `setup` row
    qint64 setupRow = 0;
    qint64 limit = 0;
    int width = 4;
    QString value1; // `setup.value1` as it stands
    // The keys of the live rows: marked rows are hidden, as from every reader.
    // While they are the numbers 1 to `count` at the key's width, added in
    // that order (as the import adds them), they are not held one by one.
    bool dense = true;
    QSet<QString> used;
    QString greatest;
    qint64 greatestNumber = 0; // its leading number
    qint64 count = 0;
    qint64 lowestFree = 1; // no number from the first candidate below it up to the limit is free

    bool inUse(qint64 n) const { return dense ? n >= 1 && n <= count : used.contains(padded(n, width)); }
};

Numbering::Numbering(const QString& table, qint64 firstCandidate)
    : d(new Private)
{
    d->table = table;
    d->lowestFree = firstCandidate;
    const QString alias = table.trimmed().toUpper();
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT rowid, \"id_name\", \"value\", \"value1\" FROM %1 WHERE upper(trim(\"key_name\")) = ? "
                       "ORDER BY rowid LIMIT 1")
            .arg(rt::Database::qualified(QStringLiteral("setup"))));
    query.addBindValue(alias);
    if (!query.exec()) {
        m_error = rt::mapSqlError(query.lastError());
        return;
    }
    if (!query.next())
        return;
    d->numbered = true;
    d->setupRow = query.value(0).toLongLong();
    const QString keyField = query.value(1).toString().trimmed();
    d->limit = rt::leadingNumber(query.value(2).toString());
    d->value1 = query.value(3).toString();
    d->width = keyWidth(keyField);

    QSqlQuery keys(rt::Database::db());
    keys.setForwardOnly(true);
    if (!keys.exec(QStringLiteral("SELECT %1 FROM %2").arg(rt::q(keyField), rt::Database::qualified(table)))) {
        m_error = rt::mapSqlError(keys.lastError());
        return;
    }
    while (keys.next())
        added(keys.value(0).toString());
}

Numbering::~Numbering()
{
    delete d;
}

void Numbering::added(const QString& key)
{
    if (d->dense) {
        char next[24];
        if (key != QLatin1StringView(next, rt::zeroPadded(d->count + 1, d->width, next))) {
            for (qint64 n = 1; n <= d->count; ++n)
                d->used.insert(padded(n, d->width));
            d->dense = false;
        }
    }
    if (!d->dense)
        d->used.insert(key);
    if (key > d->greatest) {
        d->greatest = key;
        d->greatestNumber = rt::leadingNumber(key);
    }
    ++d->count;
}

NumberingOutcome Numbering::next()
{
    NumberingOutcome out;
    gcYhbh().clear();
    if (!d->numbered)
        return out;
    out.numbered = true;
    out.value1 = d->value1;
    if (d->greatestNumber == d->count) {
        out.gcYhbh = padded(d->count + 1, d->width, "D");
        gcYhbh() = out.gcYhbh;
    } else if (d->limit > 0) {
        // The lowest number up to the limit that no row holds exactly; rows are
        // only added, so the search goes on from where it stopped last time.
        while (d->lowestFree <= d->limit && d->inUse(d->lowestFree))
            ++d->lowestFree;
        out.value1 = d->lowestFree <= d->limit ? QStringLiteral("%1").arg(d->lowestFree, kSetupValue1Width)
                                               : QStringLiteral("存在编号");
    }
    return out;
}

bool Numbering::store(const NumberingOutcome& outcome, rt::EngineError* error)
{
    if (!outcome.numbered || !outcome.gcYhbh.isEmpty() || d->limit <= 0 || outcome.value1 == d->value1)
        return true;
    rt::EngineError e;
    if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET \"value1\" = ? WHERE rowid = ?")
                                .arg(rt::Database::qualified(QStringLiteral("setup"))),
            { outcome.value1, d->setupRow }, &e)) {
        if (error)
            *error = e;
        return false;
    }
    d->value1 = outcome.value1;
    return true;
}

QString Numbering::stored() const
{
    return d->value1;
}

bool zidongbianhao(const QString& table, NumberingOutcome* outcome, rt::EngineError* error, qint64 firstCandidate)
{
    gcYhbh().clear();
    Numbering numbering(table, firstCandidate);
    if (!numbering.ok()) {
        if (error)
            *error = numbering.error();
        return false;
    }
    const NumberingOutcome out = numbering.next();
    if (!numbering.store(out, error))
        return false;
    if (outcome)
        *outcome = out;
    return true;
}

} // namespace shell
