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

QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

} // namespace

bool zidongbianhao(const QString& table, NumberingOutcome* outcome, rt::EngineError* error, qint64 firstCandidate)
{
    NumberingOutcome out;
    gcYhbh().clear();
    const QString alias = table.trimmed().toUpper();

    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT rowid, \"id_name\", \"value\", \"value1\" FROM %1 WHERE upper(trim(\"key_name\")) = ? "
                       "ORDER BY rowid LIMIT 1")
            .arg(rt::Database::qualified(QStringLiteral("setup"))));
    query.addBindValue(alias);
    if (!query.exec()) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return false;
    }
    if (!query.next()) {
        if (outcome)
            *outcome = out;
        return true;
    }
    out.numbered = true;
    const qint64 setupRow = query.value(0).toLongLong();
    const QString keyField = query.value(1).toString().trimmed();
    const qint64 limit = rt::leadingNumber(query.value(2).toString());
    out.value1 = query.value(3).toString();
    const int width = keyWidth(keyField);

    // The keys in use: rows marked deleted are hidden, as from every reader.
    QSqlQuery keys(rt::Database::db());
    if (!keys.exec(QStringLiteral("SELECT %1 FROM %2").arg(rt::q(keyField), rt::Database::qualified(table)))) {
        if (error)
            *error = rt::mapSqlError(keys.lastError());
        return false;
    }
    QSet<QString> used;
    QString greatest;
    qint64 count = 0;
    while (keys.next()) {
        const QString k = keys.value(0).toString();
        used.insert(k);
        if (k > greatest)
            greatest = k;
        ++count;
    }

    if (rt::leadingNumber(greatest) == count) {
        out.gcYhbh = QLatin1Char('D') + padded(count + 1, width);
        gcYhbh() = out.gcYhbh;
    } else if (limit > 0) {
        // The lowest number up to the limit that no row holds exactly.
        QString value1 = QStringLiteral("存在编号");
        for (qint64 n = firstCandidate; n <= limit; ++n) {
            if (!used.contains(padded(n, width))) {
                value1 = QStringLiteral("%1").arg(n, kSetupValue1Width);
                break;
            }
        }
        rt::EngineError e;
        if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET \"value1\" = ? WHERE rowid = ?")
                                    .arg(rt::Database::qualified(QStringLiteral("setup"))),
                { value1, setupRow }, &e)) {
            if (error)
                *error = e;
            return false;
        }
        out.value1 = value1;
    }
    if (outcome)
        *outcome = out;
    return true;
}

} // namespace shell
