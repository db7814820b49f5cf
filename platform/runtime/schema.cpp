/*
 * Collects table and view declarations in one registry and turns a table's declaration into the
 * SQLite statements that create the table or add what it lacks. Declarations of one table are
 * merged, so they belong before the table is built. Building goes from columns to the shadow table
 * for deleted rows, then to indexes, triggers and fixed rows, since later steps name what earlier
 * ones made. Two generated triggers tie the table to its shadow: one copies a row there before it
 * is deleted, the other numbers and places new rows with the shadow's rows counted in.
 */
#include "platform/runtime/enginesql.h"

#include <QSqlError>

namespace rt {

namespace {

struct Registry {
    QList<TableDecl> tables;
    QList<ViewDecl> views;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

IndexDecl tagIndex(const QString& table, const QString& field, bool unique)
{
    // The field is quoted here because the columns go into the CREATE INDEX text as they stand;
    // the index name is quoted there.
    return IndexDecl { table + QLatin1Char('_') + field, q(field), unique };
}

IndexDecl tagIndex(const QString& table, const QString& name, const QStringList& fields, bool unique)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << q(f);
    return IndexDecl { table + QLatin1Char('_') + name, quoted.join(QStringLiteral(", ")), unique };
}

// Merges into an entry of the same name, ignoring case, or appends a new one. A merge removes no
// column, index or trigger: later column definitions, file, key field and fill win when given, the
// first index of a name stays, and markDeleted remains true only if no declaration turns it off.
void Schema::declare(const TableDecl& table)
{
    auto& list = registry().tables;
    for (TableDecl& t : list) {
        if (t.name.compare(table.name, Qt::CaseInsensitive) != 0)
            continue;
        // Another subsystem declares what it needs of a table it shares: the
        // columns, indexes and triggers not declared yet are added.
        for (const ColumnDecl& c : table.columns) {
            bool have = false;
            for (ColumnDecl& mine : t.columns) {
                if (mine.name == c.name) {
                    mine.definition = c.definition;
                    have = true;
                }
            }
            if (!have)
                t.columns.append(c);
        }
        for (const QString& c : table.constraints) {
            if (!t.constraints.contains(c))
                t.constraints << c;
        }
        for (const IndexDecl& ix : table.indexes) {
            bool have = false;
            for (const IndexDecl& mine : t.indexes)
                have = have || mine.name == ix.name;
            if (!have)
                t.indexes << ix;
        }
        for (const QString& trig : table.triggers) {
            if (!t.triggers.contains(trig))
                t.triggers << trig;
        }
        if (!table.file.isEmpty())
            t.file = table.file;
        if (!table.autoKeyField.isEmpty()) {
            t.autoKeyField = table.autoKeyField;
            t.autoKeyWidth = table.autoKeyWidth;
        }
        if (!table.markDeleted)
            t.markDeleted = false;
        if (table.fill)
            t.fill = table.fill;
        return;
    }
    list.append(table);
}

void Schema::declareView(const ViewDecl& view)
{
    auto& list = registry().views;
    for (ViewDecl& v : list) {
        if (v.name.compare(view.name, Qt::CaseInsensitive) == 0) {
            v = view;
            return;
        }
    }
    list.append(view);
}

const QList<TableDecl>& Schema::tables()
{
    return registry().tables;
}

const QList<ViewDecl>& Schema::views()
{
    return registry().views;
}

// The pointer leads into the registry's list, so declaring a new table or calling clear() can
// leave it dangling.
const TableDecl* Schema::find(const QString& name)
{
    for (const TableDecl& t : registry().tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

void Schema::clear()
{
    registry().tables.clear();
    registry().views.clear();
}

namespace engine {

// SQL of the trigger that finishes a new row, or empty text when the table has neither an
// automatic key nor deletion marks. The table is named without its schema, because SQLite allows
// no schema name in the changing statements of a trigger body.
QString insertTriggerSql(const TableDecl& t)
{
    const QString S = schemaPrefix(t);
    const QString T = q(t.name);
    const QString shadow = q(shadowName(t.name));
    QStringList body;
    if (!t.autoKeyField.isEmpty()) {
        const QString K = q(t.autoKeyField);
        // Numbers in use, from live rows and, with marks, from the shadow, so that a marked row's
        // number is not given out again. With 1, 2 and 4 in use the greatest is 4 but the count 3,
        // so the candidates 1, 2, 3 and 5 give 3; at width 4 it is stored as 0003.
        QString used = QStringLiteral("SELECT CAST(%1 AS INTEGER) AS n FROM %2 WHERE coalesce(%1, '') <> ''").arg(K, T);
        if (t.markDeleted)
            used += QStringLiteral(" UNION ALL SELECT CAST(%1 AS INTEGER) FROM %2 WHERE coalesce(%1, '') <> ''")
                        .arg(K, shadow);
        // Gapless numbers (greatest == count) give greatest + 1 at once; otherwise the lowest free one.
        body << QStringLiteral("UPDATE %1 SET %2 = printf(%3, (SELECT CASE WHEN max(n) IS NULL THEN 1 "
                               "WHEN max(n) = count(*) THEN max(n) + 1 "
                               "ELSE (SELECT min(c) FROM (SELECT 1 AS c UNION ALL SELECT n + 1 FROM (%4)) WHERE c NOT "
                               "IN (SELECT n FROM (%4))) END "
                               "FROM (%4))) WHERE rowid = NEW.rowid AND coalesce(NEW.%2, '') = '';")
                    .arg(T, K, QStringLiteral("'%0") + QString::number(t.autoKeyWidth) + QStringLiteral("d'"), used);
    }
    // SQLite normally gives one more than the greatest live rowid, which a marked row may hold:
    // with live rows up to 5 and a mark at 7, the new row gets 6 and is moved to 8. This must
    // follow the numbering, which finds the row by its first rowid.
    if (t.markDeleted) {
        // A new row goes after every position, marked ones included.
        body << QStringLiteral("UPDATE %1 SET rowid = (SELECT max(\"_recno\") FROM %2) + 1 WHERE rowid = NEW.rowid "
                               "AND NEW.rowid <= (SELECT coalesce(max(\"_recno\"), 0) FROM %2);")
                    .arg(T, shadow);
    }
    if (body.isEmpty())
        return QString();
    return QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 BEGIN %4 END")
        .arg(S, q(t.name + QStringLiteral("__ins")), T, body.join(QLatin1Char(' ')));
}

bool dropInsertTrigger(const TableDecl& t, QString* error)
{
    return runPlain(
        QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(schemaPrefix(t), q(t.name + QStringLiteral("__ins"))), error);
}

bool createInsertTrigger(const TableDecl& t, QString* error)
{
    const QString sql = insertTriggerSql(t);
    return sql.isEmpty() || runPlain(sql, error);
}

// Drops and rebuilds the triggers, because the delete trigger's text lists the columns and goes
// stale when one is added. The columns are read from the database, as the table may hold more than
// is declared.
bool createEngineTriggers(const TableDecl& t, QString* error, bool withInsertTrigger)
{
    const QString S = schemaPrefix(t);
    const QString T = q(t.name);
    const QStringList cols = existingColumns(t.file.isEmpty() ? QStringLiteral("main") : t.file, t.name);
    if (!runPlain(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(S, q(t.name + QStringLiteral("__mark"))), error))
        return false;
    if (!dropInsertTrigger(t, error))
        return false;

    const QString shadow = q(shadowName(t.name));
    if (t.markDeleted) {
        QStringList quoted, olds;
        for (const QString& c : cols) {
            quoted << q(c);
            olds << QStringLiteral("OLD.") + q(c);
        }
        const QString sql
            = QStringLiteral("CREATE TRIGGER %1%2 BEFORE DELETE ON %3 BEGIN INSERT INTO %4(\"_recno\", %5) "
                             "VALUES (OLD.rowid, %6); END")
                  .arg(S, q(t.name + QStringLiteral("__mark")), T, shadow, quoted.join(QStringLiteral(", ")),
                      olds.join(QStringLiteral(", ")));
        if (!runPlain(sql, error))
            return false;
    }
    return !withInsertTrigger || createInsertTrigger(t, error);
}

// Brings one table up to its declaration. An existing table gains columns but has none changed or
// dropped; constraints and fixed rows go only into a new one. It stops at the first failing
// statement and undoes nothing itself.
bool createOrUpgrade(const TableDecl& t, QString* error)
{
    const QString schema = t.file.isEmpty() ? QStringLiteral("main") : t.file;
    const QString S = schemaPrefix(t);
    const bool isNew = !tableExists(schema, t.name);
    bool columnsChanged = isNew;
    if (isNew) {
        QStringList parts;
        for (const ColumnDecl& c : t.columns)
            parts << q(c.name) + QLatin1Char(' ') + c.definition;
        parts << t.constraints;
        if (!runPlain(
                QStringLiteral("CREATE TABLE %1%2 (%3)").arg(S, q(t.name), parts.join(QStringLiteral(", "))), error))
            return false;
    } else {
        const QStringList have = existingColumns(schema, t.name);
        for (const ColumnDecl& c : t.columns) {
            if (have.contains(c.name))
                continue;
            // SQLite adds no PRIMARY KEY or UNIQUE column this way, and a NOT NULL one needs a
            // default, so a column declared later must keep to that.
            if (!runPlain(
                    QStringLiteral("ALTER TABLE %1%2 ADD COLUMN %3 %4").arg(S, q(t.name), q(c.name), c.definition),
                    error))
                return false;
            columnsChanged = true;
        }
    }
    if (t.markDeleted) {
        const QString shadow = shadowName(t.name);
        if (!tableExists(schema, shadow)) {
            // The shadow's other columns have no types or constraints, so deleted rows with equal
            // keys fit side by side; _recno holds the row's old position.
            QStringList parts { QStringLiteral("\"_recno\" INTEGER PRIMARY KEY") };
            for (const QString& c : existingColumns(schema, t.name))
                parts << q(c);
            if (!runPlain(QStringLiteral("CREATE TABLE %1%2 (%3)").arg(S, q(shadow), parts.join(QStringLiteral(", "))),
                    error))
                return false;
            columnsChanged = true;
        } else {
            const QStringList have = existingColumns(schema, shadow);
            for (const QString& c : existingColumns(schema, t.name)) {
                if (!have.contains(c)) {
                    if (!runPlain(QStringLiteral("ALTER TABLE %1%2 ADD COLUMN %3").arg(S, q(shadow), q(c)), error))
                        return false;
                    columnsChanged = true;
                }
            }
        }
    }
    // After the columns, since an index may cover one just added. An index already there under
    // this name is left as it is, even if now declared differently.
    for (const IndexDecl& ix : t.indexes) {
        const QString sql
            = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2%3 ON %4(%5)")
                  .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), S, q(ix.name), q(t.name), ix.columns);
        if (!runPlain(sql, error))
            return false;
    }
    // A new table's fixed rows go in before the engine's insert trigger: its
    // deletion marks are still empty, so the trigger could move no row, and the
    // rows are not paid for one by one. A numbered table keeps the trigger first.
    const bool insertTriggerAfterFill = isNew && t.fill && t.autoKeyField.isEmpty();
    if (columnsChanged || isNew) {
        if (!createEngineTriggers(t, error, !insertTriggerAfterFill))
            return false;
    }
    // These run for existing tables too, so their text must accept a trigger that is already
    // there. The loop works on a copy, which leaves {S} in the declaration.
    for (QString trig : t.triggers) {
        trig.replace(QLatin1String("{S}"), S);
        if (!runPlain(trig, error))
            return false;
    }
    if (isNew && t.fill) {
        QSqlDatabase db = Database::db();
        if (!t.fill(db)) {
            if (error)
                *error = QStringLiteral("filling the fixed rows of %1 failed").arg(t.name);
            return false;
        }
    }
    if (insertTriggerAfterFill && !createInsertTrigger(t, error))
        return false;
    return true;
}

} // namespace engine

} // namespace rt
