/*
 * Small SQL helpers over the shared connection of Database::db(). Names go into the statement text
 * through q(), while values are bound. Statements run through run() report a mapped EngineError,
 * and those run through runPlain() a plain text that includes the SQL.
 */
#include "platform/runtime/enginesql.h"

#include <QSqlError>

namespace rt {

QString q(const QString& name)
{
    QString n = name;
    // A quote inside a name is doubled so that it cannot end the identifier early: a"b becomes
    // "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace engine {

QString shadowName(const QString& table)
{
    return table + kShadowSuffix;
}

bool run(QSqlQuery& query, const QString& sql, const QVariantList& binds, EngineError* error)
{
    if (!query.prepare(sql)) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    // Binding is positional, so the list must follow the order of the placeholders in the SQL.
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec()) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    return true;
}

bool runPlain(const QString& sql, QString* error)
{
    QSqlQuery query(Database::db());
    if (!query.exec(sql)) {
        if (error)
            *error = query.lastError().text() + QStringLiteral(" [") + sql + QLatin1Char(']');
        return false;
    }
    return true;
}

QStringList existingColumns(const QString& schema, const QString& table)
{
    QStringList cols;
    QSqlQuery query(Database::db());
    if (query.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(q(schema), q(table)))) {
        while (query.next())
            cols << query.value(1).toString();
    }
    return cols;
}

bool tableExists(const QString& schema, const QString& table)
{
    QSqlQuery query(Database::db());
    query.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(q(schema)));
    query.addBindValue(table);
    return query.exec() && query.next();
}

QString schemaPrefix(const TableDecl& t)
{
    return q(t.file.isEmpty() ? QStringLiteral("main") : t.file) + QLatin1Char('.');
}

} // namespace engine

} // namespace rt
