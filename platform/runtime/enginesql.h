#pragma once

// What the table engine's own files share: the plain SQL steps, the deletion
// marks' shadow tables and the engine's triggers. Callers include database.h.

#include "platform/runtime/database.h"

#include <QSqlQuery>

struct sqlite3;

namespace rt::engine {

// The shadow table that keeps a table's marked rows, with their record numbers, until pack.
inline const QLatin1String kShadowSuffix("__del");
QString shadowName(const QString& table);

// Prepares `sql` on `query`, binds `binds` in order and runs it; fills `error` on failure.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& binds, EngineError* error);
// Runs one statement without values; the error names the statement.
bool runPlain(const QString& sql, QString* error = nullptr);
QStringList existingColumns(const QString& schema, const QString& table);
bool tableExists(const QString& schema, const QString& table);
// The schema of a declared table for its SQL: "main". or its file's, quoted.
QString schemaPrefix(const TableDecl& t);

// The engine's trigger that numbers an added row and puts it after every
// position; empty when the table needs none. Bulk inserts do its work
// themselves (BulkInsert), so both must give the same results.
QString insertTriggerSql(const TableDecl& t);
bool dropInsertTrigger(const TableDecl& t, QString* error);
bool createInsertTrigger(const TableDecl& t, QString* error);
// The triggers the engine itself keeps on a table: deletion marks and the
// number of an added row. Recreated whenever the columns change.
bool createEngineTriggers(const TableDecl& t, QString* error, bool withInsertTrigger = true);
// Creates a declared table (with its shadow, indexes, triggers and fixed rows)
// or adds the declared columns it lacks.
bool createOrUpgrade(const TableDecl& t, QString* error);

// The SQLite connection under Qt's driver, null when the database is not open.
sqlite3* sqliteHandle();
EngineError sqliteError(sqlite3* handle);
EngineError otherError(const QString& table, const QString& text);

} // namespace rt::engine
