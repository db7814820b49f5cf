#include "platform/runtime/database.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace rt {

QString q(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace {

const QLatin1String kRefusalPrefix("refused: ");
const QLatin1String kShadowSuffix("__del");

QString shadowName(const QString& table)
{
    return table + kShadowSuffix;
}

struct Registry {
    QList<TableDecl> tables;
    QList<ViewDecl> views;
};

Registry& registry()
{
    static Registry r;
    return r;
}

struct EngineState {
    bool open = false;
    QStringList attached;  // separate files attached at open, in order
    QStringList extra;     // aliases attached later
    QStringList damaged;
};

EngineState& state()
{
    static EngineState s;
    return s;
}

bool run(QSqlQuery& query, const QString& sql, const QVariantList& binds, EngineError* error)
{
    if (!query.prepare(sql)) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec()) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    return true;
}

bool runPlain(const QString& sql, QString* error = nullptr)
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

// The engine's trigger that numbers an added row and puts it after every
// position; empty when the table needs none. Bulk inserts do its work
// themselves (BulkInsert), so both must give the same results.
QString insertTriggerSql(const TableDecl& t)
{
    const QString S = schemaPrefix(t);
    const QString T = q(t.name);
    const QString shadow = q(shadowName(t.name));
    QStringList body;
    if (!t.autoKeyField.isEmpty()) {
        const QString K = q(t.autoKeyField);
        QString used = QStringLiteral("SELECT CAST(%1 AS INTEGER) AS n FROM %2 WHERE coalesce(%1, '') <> ''").arg(K, T);
        if (t.markDeleted)
            used += QStringLiteral(" UNION ALL SELECT CAST(%1 AS INTEGER) FROM %2 WHERE coalesce(%1, '') <> ''").arg(K, shadow);
        // Gapless numbers (greatest == count) give greatest + 1 at once; otherwise the lowest free one.
        body << QStringLiteral(
                    "UPDATE %1 SET %2 = printf(%3, (SELECT CASE WHEN max(n) IS NULL THEN 1 "
                    "WHEN max(n) = count(*) THEN max(n) + 1 "
                    "ELSE (SELECT min(c) FROM (SELECT 1 AS c UNION ALL SELECT n + 1 FROM (%4)) WHERE c NOT IN (SELECT n FROM (%4))) END "
                    "FROM (%4))) WHERE rowid = NEW.rowid AND coalesce(NEW.%2, '') = '';")
                    .arg(T, K, QStringLiteral("'%0") + QString::number(t.autoKeyWidth) + QStringLiteral("d'"), used);
    }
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
    return runPlain(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(schemaPrefix(t), q(t.name + QStringLiteral("__ins"))),
                    error);
}

bool createInsertTrigger(const TableDecl& t, QString* error)
{
    const QString sql = insertTriggerSql(t);
    return sql.isEmpty() || runPlain(sql, error);
}

// The triggers the engine itself keeps on a table: deletion marks and the
// number of an added row. Recreated whenever the columns change.
bool createEngineTriggers(const TableDecl& t, QString* error, bool withInsertTrigger = true)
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
        const QString sql = QStringLiteral("CREATE TRIGGER %1%2 BEFORE DELETE ON %3 BEGIN INSERT INTO %4(\"_recno\", %5) "
                                           "VALUES (OLD.rowid, %6); END")
                                .arg(S, q(t.name + QStringLiteral("__mark")), T, shadow, quoted.join(QStringLiteral(", ")),
                                     olds.join(QStringLiteral(", ")));
        if (!runPlain(sql, error))
            return false;
    }
    return !withInsertTrigger || createInsertTrigger(t, error);
}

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
        if (!runPlain(QStringLiteral("CREATE TABLE %1%2 (%3)").arg(S, q(t.name), parts.join(QStringLiteral(", "))), error))
            return false;
    } else {
        const QStringList have = existingColumns(schema, t.name);
        for (const ColumnDecl& c : t.columns) {
            if (have.contains(c.name))
                continue;
            if (!runPlain(QStringLiteral("ALTER TABLE %1%2 ADD COLUMN %3 %4").arg(S, q(t.name), q(c.name), c.definition), error))
                return false;
            columnsChanged = true;
        }
    }
    if (t.markDeleted) {
        const QString shadow = shadowName(t.name);
        if (!tableExists(schema, shadow)) {
            QStringList parts{QStringLiteral("\"_recno\" INTEGER PRIMARY KEY")};
            for (const QString& c : existingColumns(schema, t.name))
                parts << q(c);
            if (!runPlain(QStringLiteral("CREATE TABLE %1%2 (%3)").arg(S, q(shadow), parts.join(QStringLiteral(", "))), error))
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
    for (const IndexDecl& ix : t.indexes) {
        const QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2%3 ON %4(%5)")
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

QString savepointName()
{
    static int counter = 0;
    return QStringLiteral("sp%1").arg(++counter);
}

struct Use {
    int shared = 0;
    bool exclusive = false;
};

QHash<QString, Use>& uses()
{
    static QHash<QString, Use> u;
    return u;
}

} // namespace

QString refusal(const QString& why)
{
    return kRefusalPrefix + why;
}

QString refusalStatement(const QString& why)
{
    QString text = refusal(why);
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("SELECT RAISE(ABORT, '%1');").arg(text);
}

namespace {

// The trigger that keeps an insert check; "{S}" stands for the schema prefix.
QString insertCheckSql(const QString& table, const InsertCheckDecl& check)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS {S}%1 BEFORE INSERT ON %2 WHEN (%3) BEGIN %4 END")
        .arg(q(check.name), q(table), check.condition, refusalStatement(check.why));
}

// Adds the checks `into` does not hold yet, each with its trigger.
void addInsertChecks(TableDecl& into, const QList<InsertCheckDecl>& checks)
{
    for (const InsertCheckDecl& c : checks) {
        bool have = false;
        for (const InsertCheckDecl& mine : std::as_const(into.insertChecks))
            have = have || mine.name == c.name;
        if (have)
            continue;
        into.insertChecks << c;
        into.triggers << insertCheckSql(into.name, c);
    }
}

} // namespace

IndexDecl tagIndex(const QString& table, const QString& field, bool unique)
{
    return IndexDecl { table + QLatin1Char('_') + field, q(field), unique };
}

IndexDecl tagIndex(const QString& table, const QString& name, const QStringList& fields, bool unique)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << q(f);
    return IndexDecl { table + QLatin1Char('_') + name, quoted.join(QStringLiteral(", ")), unique };
}

EngineError lastEngineError()
{
    return mapSqlError(Database::db().lastError());
}

EngineError mapSqlError(const QSqlError& error)
{
    EngineError e;
    if (error.type() == QSqlError::NoError)
        return e;
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    e.text = text;
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: ([^.,]+)\\.([^,]+)"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: ([^.,]+)\\.(.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
    QRegularExpressionMatch m;
    if ((m = unique.match(text)).hasMatch()) {
        e.number = ERR_DUPLICATE_KEY;
        e.table = m.captured(1);
        e.field = m.captured(2).trimmed();
    } else if ((m = notNull.match(text)).hasMatch()) {
        e.number = ERR_FIELD_RULE;
        e.table = m.captured(1);
        e.field = m.captured(2).trimmed();
    } else if ((m = check.match(text)).hasMatch()) {
        e.number = ERR_FIELD_RULE;
        e.field = m.captured(1).trimmed();
    } else if (text.startsWith(kRefusalPrefix)) {
        e.number = ERR_TRIGGER;
        e.text = text.mid(kRefusalPrefix.size());
    } else {
        e.number = ERR_OTHER;
    }
    return e;
}

// ---- Schema ----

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
        addInsertChecks(t, table.insertChecks);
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
    TableDecl added = table;
    added.insertChecks.clear();
    addInsertChecks(added, table.insertChecks);
    list.append(added);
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

// ---- Database ----

QString Database::containerPath()
{
    return joinPath(progPath(QStringLiteral("data")), QStringLiteral("menjin.db"));
}

QString Database::tableFilePath(const QString& file)
{
    return joinPath(progPath(QStringLiteral("data")), file + QStringLiteral(".db"));
}

QSqlDatabase Database::db()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

bool Database::isOpen()
{
    return state().open && db().isOpen();
}

QStringList Database::damagedFiles()
{
    return state().damaged;
}

bool Database::open(QString* error)
{
    close();
    QDir().mkpath(progPath(QStringLiteral("data")));
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))
                          ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(containerPath());
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    EngineState& s = state();
    s = EngineState();
    runPlain(QStringLiteral("PRAGMA foreign_keys = OFF"));

    // Check the container before anything is written to it.
    {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA main.quick_check")) || !check.next()
            || check.value(0).toString() != QLatin1String("ok")) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(containerPath(), check.lastError().text().isEmpty()
                                                                           ? check.value(0).toString()
                                                                           : check.lastError().text());
            db.close();
            return false;
        }
    }

    QStringList files;
    for (const TableDecl& t : Schema::tables()) {
        if (!t.file.isEmpty() && !files.contains(t.file))
            files << t.file;
    }
    for (const QString& f : files) {
        QString why;
        if (!attach(tableFilePath(f), f, &why)) {
            s.damaged << tableFilePath(f);
            continue;
        }
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA %1.quick_check").arg(q(f))) || !check.next()
            || check.value(0).toString() != QLatin1String("ok")) {
            check.finish();
            detach(f);
            s.damaged << tableFilePath(f);
            continue;
        }
        s.extra.removeAll(f);
        s.attached << f;
    }

    Transaction tx(db);
    QString why;
    for (const TableDecl& t : Schema::tables()) {
        if (!t.file.isEmpty() && !s.attached.contains(t.file))
            continue;
        if (!createOrUpgrade(t, &why)) {
            tx.rollback();
            if (error)
                *error = why;
            db.close();
            return false;
        }
    }
    for (const ViewDecl& v : Schema::views()) {
        const QString sql = v.temp ? QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS %2").arg(q(v.name), v.select)
                                   : QStringLiteral("CREATE VIEW IF NOT EXISTS main.%1 AS %2").arg(q(v.name), v.select);
        if (!runPlain(sql, &why)) {
            tx.rollback();
            if (error)
                *error = why;
            db.close();
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.lastError().text();
        db.close();
        return false;
    }
    s.open = true;
    return true;
}

void Database::close()
{
    state().open = false;
    state().attached.clear();
    state().extra.clear();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
        {
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
}

bool Database::attach(const QString& path, const QString& alias, QString* error)
{
    QSqlQuery query(db());
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(q(alias)));
    query.addBindValue(path);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    state().extra << alias;
    return true;
}

bool Database::detach(const QString& alias)
{
    QSqlQuery query(db());
    const bool ok = query.exec(QStringLiteral("DETACH DATABASE %1").arg(q(alias)));
    state().extra.removeAll(alias);
    state().attached.removeAll(alias);
    return ok;
}

bool Database::createTableAs(const QString& declaredTable, const QString& alias, const QString& newName, QString* error)
{
    const TableDecl* decl = Schema::find(declaredTable);
    if (!decl) {
        if (error)
            *error = QStringLiteral("no table %1").arg(declaredTable);
        return false;
    }
    TableDecl copy = *decl;
    copy.name = newName;
    copy.file = alias;
    copy.fill = nullptr;
    copy.triggers.clear();
    copy.insertChecks.clear();
    copy.autoKeyField.clear();
    for (IndexDecl& ix : copy.indexes)
        ix.name = newName + QStringLiteral("_") + ix.name;
    return createOrUpgrade(copy, error);
}

bool Database::alterColumns(const QString& table, const QList<ColumnDecl>& columns, EngineError* error)
{
    auto fail = [error](const QString& why) {
        if (error) {
            error->number = ERR_OTHER;
            error->text = why;
        }
        return false;
    };
    const TableDecl* found = Schema::find(table);
    if (!found)
        return fail(QStringLiteral("no table %1").arg(table));
    TableDecl decl = *found;
    decl.columns = columns;
    const QString schema = schemaOf(table);
    const QString S = q(schema) + QLatin1Char('.');

    Transaction tx;
    QString why;
    // Moves the kept columns of `name` (with its row numbers in `key`) aside,
    // creates the table anew with the given columns and brings them back.
    // No rename, so that views naming the table never stand in the way.
    auto rebuild = [&](const QString& name, const QString& key, bool typed) {
        const QStringList have = existingColumns(schema, name);
        QStringList defs, kept;
        if (!typed)
            defs << q(key) + QStringLiteral(" INTEGER PRIMARY KEY");
        for (const ColumnDecl& c : columns) {
            defs << (typed ? q(c.name) + QLatin1Char(' ') + c.definition : q(c.name));
            if (have.contains(c.name))
                kept << q(c.name);
        }
        if (typed)
            defs << decl.constraints;
        const QString aside = QStringLiteral("temp.\"_alter\"");
        // The row numbers travel under a name no kept column has.
        QString keyName = QStringLiteral("_alter_key");
        while (have.contains(keyName, Qt::CaseInsensitive))
            keyName += QLatin1Char('_');
        const QString keyAside = q(keyName);
        QStringList from{q(key) + QStringLiteral(" AS ") + keyAside}, to{q(key)}, back{keyAside};
        from << kept;
        to << kept;
        back << kept;
        return runPlain(QStringLiteral("DROP TABLE IF EXISTS %1").arg(aside), &why)
               && runPlain(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3%4")
                               .arg(aside, from.join(QStringLiteral(", ")), S, q(name)),
                           &why)
               && runPlain(QStringLiteral("DROP TABLE %1%2").arg(S, q(name)), &why)
               && runPlain(QStringLiteral("CREATE TABLE %1%2 (%3)").arg(S, q(name), defs.join(QStringLiteral(", "))), &why)
               && runPlain(QStringLiteral("INSERT INTO %1%2 (%3) SELECT %4 FROM %5")
                               .arg(S, q(name), to.join(QStringLiteral(", ")), back.join(QStringLiteral(", ")), aside),
                           &why)
               && runPlain(QStringLiteral("DROP TABLE %1").arg(aside), &why);
    };
    // The engine's triggers name every column: they go first and come back last.
    for (const QString& trig : {table + QStringLiteral("__mark"), table + QStringLiteral("__ins")}) {
        if (!runPlain(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(S, q(trig)), &why))
            return fail(why);
    }
    if (!rebuild(table, QStringLiteral("rowid"), true))
        return fail(why);
    if (decl.markDeleted && tableExists(schema, shadowName(table))
        && !rebuild(shadowName(table), QStringLiteral("_recno"), false))
        return fail(why);
    for (const IndexDecl& ix : decl.indexes) {
        const QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2%3 ON %4(%5)")
                                .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), S, q(ix.name), q(table), ix.columns);
        if (!runPlain(sql, &why))
            return fail(why);
    }
    if (!createEngineTriggers(decl, &why))
        return fail(why);
    for (QString trig : decl.triggers) {
        trig.replace(QLatin1String("{S}"), S);
        if (!runPlain(trig, &why))
            return fail(why);
    }
    if (!tx.commit())
        return fail(db().lastError().text());
    return true;
}

QStringList Database::tableNames()
{
    QStringList names;
    QStringList schemas{QStringLiteral("main")};
    schemas << state().attached;
    for (const QString& s : schemas) {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' ORDER BY rowid").arg(q(s))))
            continue;
        while (query.next()) {
            const QString n = query.value(0).toString();
            if (n.startsWith(QLatin1String("sqlite_")) || n.endsWith(kShadowSuffix))
                continue;
            names << n;
        }
    }
    return names;
}

QString Database::schemaOf(const QString& table)
{
    const TableDecl* decl = Schema::find(table);
    if (decl && !decl->file.isEmpty() && state().attached.contains(decl->file))
        return decl->file;
    return QStringLiteral("main");
}

QString Database::qualified(const QString& table)
{
    return q(schemaOf(table)) + QLatin1Char('.') + q(table);
}

bool Database::pack(const QString& table, EngineError* error)
{
    const QString schema = schemaOf(table);
    const QString T = qualified(table);
    Transaction tx;
    QSqlQuery query(db());
    if (tableExists(schema, shadowName(table))
        && !run(query, QStringLiteral("DELETE FROM %1.%2").arg(q(schema), q(shadowName(table))), {}, error))
        return false;
    const qint64 count = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(T)).toLongLong();
    const qint64 maxRow = scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(T)).toLongLong();
    if (count != maxRow) {
        const QStringList steps{
            QStringLiteral("DROP TABLE IF EXISTS temp.\"_packmap\""),
            QStringLiteral("CREATE TEMP TABLE \"_packmap\"(o INTEGER PRIMARY KEY, n INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO temp.\"_packmap\"(o, n) SELECT rowid, row_number() OVER (ORDER BY rowid) FROM %1").arg(T),
            QStringLiteral("UPDATE %1 SET rowid = -rowid").arg(T),
            QStringLiteral("UPDATE %1 SET rowid = (SELECT n FROM temp.\"_packmap\" WHERE o = -%2.rowid)").arg(T, q(table)),
            QStringLiteral("DROP TABLE temp.\"_packmap\""),
        };
        for (const QString& sql : steps) {
            if (!run(query, sql, {}, error))
                return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = mapSqlError(db().lastError());
        return false;
    }
    return true;
}

bool Database::copyRows(const QString& table, const QString& fromSchema, const QString& toSchema, EngineError* error)
{
    const QStringList from = existingColumns(fromSchema, table);
    const QStringList to = existingColumns(toSchema, table);
    QStringList quoted;
    for (const QString& c : from) {
        if (to.contains(c))
            quoted << q(c);
    }
    if (quoted.isEmpty()) {
        if (error) {
            error->number = ERR_OTHER;
            error->text = QStringLiteral("no table %1 in %2").arg(table, fromSchema);
        }
        return false;
    }
    const QString cols = quoted.join(QStringLiteral(", "));
    QSqlQuery query(db());
    // Live rows first: with no marks yet, the insert trigger leaves their numbers as they are.
    if (!run(query, QStringLiteral("INSERT INTO %1.%2(rowid, %3) SELECT rowid, %3 FROM %4.%2").arg(q(toSchema), q(table), cols, q(fromSchema)),
             {}, error))
        return false;
    const QString shadow = shadowName(table);
    if (tableExists(fromSchema, shadow) && tableExists(toSchema, shadow)
        && !run(query, QStringLiteral("INSERT INTO %1.%2(\"_recno\", %3) SELECT \"_recno\", %3 FROM %4.%2")
                           .arg(q(toSchema), q(shadow), cols, q(fromSchema)),
                {}, error))
        return false;
    return true;
}

bool Database::reindex(const QString& table)
{
    return runPlain(QStringLiteral("REINDEX %1").arg(qualified(table)));
}

namespace {

// Deletes every row of a table with its marking trigger standing aside (inside
// the caller's transaction: a failure puts it back), so that the rows are not
// copied into the marks one by one.
bool deleteUnmarked(const QString& table, EngineError* error)
{
    const QString schema = Database::schemaOf(table);
    QSqlQuery query(Database::db());
    const TableDecl* decl = Schema::find(table);
    const bool marks = decl && decl->markDeleted && tableExists(schema, shadowName(table));
    if (marks
        && !run(query, QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(q(schema), q(table + QStringLiteral("__mark"))), {},
                error))
        return false;
    if (!run(query, QStringLiteral("DELETE FROM %1").arg(Database::qualified(table)), {}, error))
        return false;
    if (marks) {
        QString why;
        if (!createEngineTriggers(*decl, &why)) {
            if (error) {
                error->number = ERR_OTHER;
                error->text = why;
            }
            return false;
        }
    }
    return true;
}

} // namespace

bool Database::zap(const QString& table, EngineError* error)
{
    const QString schema = schemaOf(table);
    Transaction tx;
    QSqlQuery query(db());
    if (!deleteUnmarked(table, error))
        return false;
    if (tableExists(schema, shadowName(table))
        && !run(query, QStringLiteral("DELETE FROM %1.%2").arg(q(schema), q(shadowName(table))), {}, error))
        return false;
    return tx.commit();
}

bool Database::removeAll(const QString& table, EngineError* error)
{
    const QString schema = schemaOf(table);
    const TableDecl* decl = Schema::find(table);
    if (!decl || !decl->markDeleted || !tableExists(schema, shadowName(table)))
        return exec(QStringLiteral("DELETE FROM %1").arg(qualified(table)), {}, error);
    // The marks as the engine's trigger writes them, each row at its own number.
    QStringList columns;
    for (const QString& c : existingColumns(schema, table))
        columns << q(c);
    Transaction tx;
    QSqlQuery query(db());
    if (!run(query,
            QStringLiteral("INSERT INTO %1.%2(\"_recno\", %3) SELECT rowid, %3 FROM %4")
                .arg(q(schema), q(shadowName(table)), columns.join(QStringLiteral(", ")), qualified(table)),
            {}, error)
        || !deleteUnmarked(table, error))
        return false;
    return tx.commit();
}

QStringList Database::validate()
{
    QStringList problems;
    for (const QString& d : state().damaged)
        problems << QStringLiteral("%1: cannot be opened or is damaged").arg(d);
    QStringList schemas{QStringLiteral("main")};
    schemas << state().attached;
    for (const QString& s : schemas) {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("PRAGMA %1.integrity_check").arg(q(s)))) {
            problems << QStringLiteral("%1: %2").arg(s, query.lastError().text());
            continue;
        }
        while (query.next()) {
            const QString line = query.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << QStringLiteral("%1: %2").arg(s, line);
        }
    }
    for (const TableDecl& t : Schema::tables()) {
        if (!t.file.isEmpty() && !state().attached.contains(t.file))
            continue;
        if (!tableExists(t.file.isEmpty() ? QStringLiteral("main") : t.file, t.name))
            problems << QStringLiteral("table %1 is missing").arg(t.name);
    }
    return problems;
}

qint64 Database::liveCount(const QString& table)
{
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(qualified(table))).toLongLong();
}

qint64 Database::recordCount(const QString& table)
{
    qint64 n = liveCount(table);
    const QString schema = schemaOf(table);
    if (tableExists(schema, shadowName(table)))
        n += scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(q(schema), q(shadowName(table)))).toLongLong();
    return n;
}

bool Database::isMarked(const QString& table, qint64 recno)
{
    const QString schema = schemaOf(table);
    if (!tableExists(schema, shadowName(table)))
        return false;
    return scalar(QStringLiteral("SELECT count(*) FROM %1.%2 WHERE \"_recno\" = ?").arg(q(schema), q(shadowName(table))),
                  {recno})
               .toLongLong()
           > 0;
}

bool Database::exec(const QString& sql, const QVariantList& binds, EngineError* error)
{
    QSqlQuery query(db());
    return run(query, sql, binds, error);
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery query(db());
    if (!run(query, sql, binds, nullptr) || !query.next())
        return QVariant();
    return query.value(0);
}

// ---- Transaction ----

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
    , m_name(savepointName())
{
    QSqlQuery query(m_db);
    m_active = query.exec(QStringLiteral("SAVEPOINT ") + m_name);
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("RELEASE ") + m_name)) {
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK TO ") + m_name);
    query.exec(QStringLiteral("RELEASE ") + m_name);
    m_active = false;
}

// ---- Statement ----

namespace {

sqlite3* sqliteHandle()
{
    const QSqlDatabase db = Database::db();
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

EngineError sqliteError(sqlite3* handle)
{
    return mapSqlError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                                 QString::number(sqlite3_extended_errcode(handle))));
}

EngineError otherError(const QString& table, const QString& text)
{
    EngineError e;
    e.number = ERR_OTHER;
    e.table = table;
    e.text = text;
    return e;
}

} // namespace

struct Statement::Private {
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> text; // UTF-8 of each parameter's text, bound in place
    QStringEncoder utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};

    bool valid(int parameter) const { return statement && parameter >= 0 && size_t(parameter) < text.size(); }
};

Statement::Statement(const QString& sql)
    : d(new Private)
{
    d->handle = sqliteHandle();
    if (!d->handle) {
        m_error = otherError(QString(), QStringLiteral("the database is not open"));
        return;
    }
    const QByteArray bytes = sql.toUtf8();
    if (sqlite3_prepare_v2(d->handle, bytes.constData(), int(bytes.size()), &d->statement, nullptr) != SQLITE_OK) {
        m_error = sqliteError(d->handle);
        return;
    }
    d->text.resize(size_t(sqlite3_bind_parameter_count(d->statement)));
}

Statement::~Statement()
{
    sqlite3_finalize(d->statement);
    delete d;
}

void Statement::bind(int parameter, QStringView text)
{
    if (!d->valid(parameter))
        return;
    std::string& buffer = d->text[size_t(parameter)];
    buffer.resize(size_t(d->utf8.requiredSpace(text.size())));
    char* const start = buffer.data();
    buffer.resize(size_t(d->utf8.appendToBuffer(start, text) - start));
    sqlite3_bind_text(d->statement, parameter + 1, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

void Statement::bind(int parameter, QLatin1StringView text)
{
    if (!d->valid(parameter))
        return;
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return bind(parameter, QString(text)); // Latin-1 beyond ASCII differs from UTF-8
    }
    std::string& buffer = d->text[size_t(parameter)];
    buffer.assign(text.data() ? text.data() : "", size_t(text.size()));
    sqlite3_bind_text(d->statement, parameter + 1, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

void Statement::bind(int parameter, qint64 number)
{
    if (d->valid(parameter))
        sqlite3_bind_int64(d->statement, parameter + 1, number);
}

void Statement::bindNull(int parameter)
{
    if (d->valid(parameter))
        sqlite3_bind_null(d->statement, parameter + 1);
}

bool Statement::exec(EngineError* error)
{
    if (!d->statement) {
        if (error)
            *error = m_error;
        return false;
    }
    int rc;
    do
        rc = sqlite3_step(d->statement);
    while (rc == SQLITE_ROW);
    const EngineError refused = rc == SQLITE_DONE ? EngineError() : sqliteError(d->handle);
    sqlite3_reset(d->statement);
    if (error)
        *error = refused;
    return refused.ok();
}

qint64 Statement::changes() const
{
    return d->handle ? sqlite3_changes64(d->handle) : 0;
}

bool Statement::next(EngineError* error)
{
    if (error)
        *error = m_error;
    if (!d->statement)
        return false;
    const int rc = sqlite3_step(d->statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE && error)
        *error = sqliteError(d->handle);
    sqlite3_reset(d->statement);
    return false;
}

QString Statement::text(int column) const
{
    if (!d->statement || sqlite3_column_type(d->statement, column) == SQLITE_NULL)
        return QString();
    const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(d->statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(d->statement, column));
}

QByteArrayView Statement::utf8(int column) const
{
    if (!d->statement)
        return {};
    const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(d->statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(d->statement, column) : 0);
}

qint64 Statement::integer(int column) const
{
    return d->statement ? sqlite3_column_int64(d->statement, column) : 0;
}

// ---- BulkInsert ----

namespace {

// The number SQLite's CAST(text AS INTEGER) gives a key: its leading integer, else 0.
qint64 keyNumber(QStringView key)
{
    qsizetype i = 0;
    while (i < key.size() && key.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < key.size() && (key.at(i) == QLatin1Char('-') || key.at(i) == QLatin1Char('+')))
        negative = key.at(i++) == QLatin1Char('-');
    qint64 n = 0;
    for (; i < key.size() && key.at(i) >= QLatin1Char('0') && key.at(i) <= QLatin1Char('9'); ++i)
        n = n * 10 + (key.at(i).unicode() - '0');
    return negative ? -n : n;
}

} // namespace

struct BulkInsert::Private {
    TableDecl decl;
    QString schema;
    std::unique_ptr<Transaction> tx;
    std::unique_ptr<Statement> insert; // parameter 0 the position, then the columns, then the key
    int columns = 0;
    QString cacheSchema; // the schema whose cache was raised, and the size it had
    qint64 cacheSize = 0;
    QList<IndexDecl> deferred; // indexes built once the rows are in
    bool insertTrigger = false; // the engine's insert trigger stands aside for the batch
    // The insert checks made by the batch, their triggers standing aside: each
    // a query over the row's parameters, numbered as the insert's.
    QList<InsertCheckDecl> checksAside;
    std::vector<std::unique_ptr<Statement>> checks;
    bool closed = false;

    template <typename Value> void bindParameter(int parameter, Value value)
    {
        insert->bind(parameter, value);
        for (const auto& c : checks)
            c->bind(parameter, value);
    }
    // False, with the refusal in `error`, when one of the checks refuses the row.
    bool passesChecks(EngineError* error)
    {
        for (size_t i = 0; i < checks.size(); ++i) {
            EngineError e;
            if (checks[i]->next(&e)) {
                while (checks[i]->next()) { } // to its end, ready for the next row
                e.number = ERR_TRIGGER;
                e.text = checksAside.at(qsizetype(i)).why;
            }
            if (!e.ok()) {
                if (error)
                    *error = e;
                return false;
            }
        }
        return true;
    }

    // The automatic key: its parameter and, when the caller gives it, its column.
    int keyParam = -1;
    int keyColumn = -1;
    QString keyText; // the key the caller gave for the next row
    // The numbers in use (rows and marked rows), as the insert trigger counts them.
    bool keysLoaded = false;
    QSet<qint64> used;
    qint64 count = 0;
    qint64 greatest = 0;
    qint64 lowest = 1; // the lowest of 1 and every number + 1 that is not in use

    bool loadKeys(EngineError* error);
    qint64 nextKey() const
    {
        if (count == 0)
            return 1;
        return greatest == count ? greatest + 1 : lowest;
    }
    void useKey(qint64 n)
    {
        used.insert(n);
        greatest = count++ == 0 ? n : qMax(greatest, n);
        if (n + 1 < lowest && !used.contains(n + 1))
            lowest = n + 1;
        while (used.contains(lowest))
            ++lowest;
    }
    // The indexes built and the engine's trigger back, over the rows added so far.
    bool restoreStructure(QString* why)
    {
        bool done = true;
        for (const IndexDecl& ix : std::as_const(deferred)) {
            done = done && runPlain(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3(%4)")
                                        .arg(q(schema), q(ix.name), q(decl.name), ix.columns),
                                    why);
        }
        deferred.clear();
        if (done && insertTrigger)
            done = createInsertTrigger(decl, why);
        insertTrigger = false;
        for (const InsertCheckDecl& c : std::as_const(checksAside)) {
            done = done
                && runPlain(
                    insertCheckSql(decl.name, c).replace(QLatin1String("{S}"), q(schema) + QLatin1Char('.')), why);
        }
        checksAside.clear();
        return done;
    }
    void close(bool keep)
    {
        checks.clear();
        insert.reset();
        if (!keep) {
            if (tx)
                tx->rollback(); // the rows, the indexes and the trigger as they were
            else
                restoreStructure(nullptr); // the rows go with the caller's transaction
        }
        if (!cacheSchema.isEmpty())
            runPlain(QStringLiteral("PRAGMA %1.cache_size = %2").arg(q(cacheSchema)).arg(cacheSize));
        cacheSchema.clear();
        closed = true;
    }
};

bool BulkInsert::Private::loadKeys(EngineError* error)
{
    const QString K = q(decl.autoKeyField);
    QString sql = QStringLiteral("SELECT CAST(%1 AS INTEGER) FROM %2.%3 WHERE coalesce(%1, '') <> ''")
                      .arg(K, q(schema), q(decl.name));
    if (decl.markDeleted && tableExists(schema, shadowName(decl.name)))
        sql += QStringLiteral(" UNION ALL SELECT CAST(%1 AS INTEGER) FROM %2.%3 WHERE coalesce(%1, '') <> ''")
                   .arg(K, q(schema), q(shadowName(decl.name)));
    QSqlQuery query(Database::db());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    while (query.next()) {
        const qint64 n = query.value(0).toLongLong();
        used.insert(n);
        greatest = count++ == 0 ? n : qMax(greatest, n);
    }
    lowest = 1;
    if (used.contains(1)) {
        lowest = std::numeric_limits<qint64>::max();
        for (const qint64 n : std::as_const(used)) {
            if (n + 1 < lowest && !used.contains(n + 1))
                lowest = n + 1;
        }
    }
    keysLoaded = true;
    return true;
}

BulkInsert::BulkInsert(const QString& table, const QStringList& columns)
    : d(new Private)
{
    const TableDecl* decl = Schema::find(table);
    if (!decl || !Database::isOpen()) {
        m_error = otherError(table, decl ? QStringLiteral("the database is not open") : QStringLiteral("no table %1").arg(table));
        return;
    }
    d->decl = *decl;
    d->schema = Database::schemaOf(table);
    d->columns = int(columns.size());
    // A batch of its own is a transaction of its own; inside the caller's
    // transaction it adds no savepoint, which would copy every page the job
    // changes aside once more.
    sqlite3* handle = sqliteHandle();
    if (!handle || sqlite3_get_autocommit(handle)) {
        d->tx = std::make_unique<Transaction>();
        if (!d->tx->active()) {
            m_error = otherError(d->decl.name, Database::db().lastError().text());
            return;
        }
    }

    // The trigger's work is done here for the whole batch.
    QString why;
    if (!insertTriggerSql(d->decl).isEmpty()) {
        if (!dropInsertTrigger(d->decl, &why)) {
            m_error = otherError(d->decl.name, why);
            return;
        }
        d->insertTrigger = true;
    }
    const QString T = Database::qualified(d->decl.name);
    const bool marks = d->decl.markDeleted && tableExists(d->schema, shadowName(d->decl.name));
    const qint64 lastRow = Database::scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(T)).toLongLong();
    const qint64 lastMark = marks ? Database::scalar(QStringLiteral("SELECT coalesce(max(\"_recno\"), 0) FROM %1.%2")
                                                         .arg(q(d->schema), q(shadowName(d->decl.name))))
                                        .toLongLong()
                                  : 0;
    m_next = qMax(lastRow, lastMark) + 1;

    // Into an empty table, the plain indexes are built once after the rows
    // instead of row by row, unless what runs as the rows come in might read
    // the table itself: a check naming it, or a trigger on inserts other than
    // the checks the batch makes. An index that cannot be dropped now (a reader
    // of the table is still open) is simply kept.
    static const QRegularExpression onInsert(
        QStringLiteral("\\bINSERT\\s+ON\\b"), QRegularExpression::CaseInsensitiveOption);
    bool keepIndexes = false;
    for (const InsertCheckDecl& c : std::as_const(d->decl.insertChecks))
        keepIndexes = keepIndexes || c.condition.contains(q(d->decl.name));
    for (const QString& trig : std::as_const(d->decl.triggers)) {
        bool made = false;
        for (const InsertCheckDecl& c : std::as_const(d->decl.insertChecks))
            made = made || trig == insertCheckSql(d->decl.name, c);
        keepIndexes = keepIndexes || (!made && trig.contains(onInsert));
    }
    const bool empty = !Database::scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(T)).isValid();
    if (!keepIndexes && empty) {
        for (const IndexDecl& ix : std::as_const(d->decl.indexes)) {
            if (ix.unique)
                continue;
            if (!runPlain(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(q(d->schema), q(ix.name))))
                break;
            d->deferred << ix;
        }
    }
    if (d->deferred.size() < d->decl.indexes.size()) {
        const qint64 size = Database::scalar(QStringLiteral("PRAGMA %1.cache_size").arg(q(d->schema))).toLongLong();
        // A negative size counts KiB, a positive one pages.
        if (size >= 0 || -size < kCacheKib) {
            d->cacheSchema = d->schema;
            d->cacheSize = size;
            runPlain(QStringLiteral("PRAGMA %1.cache_size = %2").arg(q(d->schema)).arg(-kCacheKib));
        }
    }

    QStringList names{QStringLiteral("rowid")};
    for (const QString& c : columns)
        names << q(c);
    if (!d->decl.autoKeyField.isEmpty()) {
        d->keyColumn = int(columns.indexOf(d->decl.autoKeyField));
        d->keyParam = d->keyColumn < 0 ? int(names.size()) : d->keyColumn + 1;
        if (d->keyColumn < 0)
            names << q(d->decl.autoKeyField);
    }
    QStringList values;
    for (int i = 0; i < names.size(); ++i)
        values << QStringLiteral("?");
    d->insert = std::make_unique<Statement>(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(T, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    if (!d->insert->ok()) {
        m_error = d->insert->error();
        return;
    }

    // The checks see the new row as a trigger's NEW: the values given, the
    // automatic key, and every other field's default (of the fields a check
    // names, so that no other default is worked out row by row).
    if (d->decl.insertChecks.isEmpty())
        return;
    struct Field {
        QString name;
        QString value;
    };
    QList<Field> fields;
    QSqlQuery info(Database::db());
    if (!info.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(q(d->schema), q(d->decl.name)))) {
        m_error = mapSqlError(info.lastError());
        return;
    }
    while (info.next()) {
        const QString name = info.value(1).toString();
        qsizetype given = -1;
        for (qsizetype i = 0; i < columns.size() && given < 0; ++i)
            given = columns.at(i).compare(name, Qt::CaseInsensitive) == 0 ? i : -1;
        QString value = info.value(4).isNull() ? QStringLiteral("NULL") : info.value(4).toString();
        if (given >= 0)
            value = QStringLiteral("?%1").arg(given + 2);
        else if (d->keyParam >= 0 && name.compare(d->decl.autoKeyField, Qt::CaseInsensitive) == 0)
            value = QStringLiteral("?%1").arg(d->keyParam + 1);
        fields << Field { name, value };
    }
    for (const InsertCheckDecl& c : std::as_const(d->decl.insertChecks)) {
        QStringList row { QStringLiteral("NULL AS \"_row\"") };
        for (const Field& f : std::as_const(fields)) {
            if (c.condition.contains(f.name, Qt::CaseInsensitive))
                row << f.value + QStringLiteral(" AS ") + q(f.name);
        }
        auto check = std::make_unique<Statement>(QStringLiteral("SELECT 1 FROM (SELECT %1) AS NEW WHERE (%2) LIMIT 1")
                                                     .arg(row.join(QStringLiteral(", ")), c.condition));
        if (!check->ok()
            || !runPlain(QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(q(d->schema), q(c.name)), &why)) {
            m_error = check->ok() ? otherError(d->decl.name, why) : check->error();
            return;
        }
        d->checksAside << c;
        d->checks.push_back(std::move(check));
    }
}

BulkInsert::~BulkInsert()
{
    if (!d->closed)
        d->close(false);
    delete d;
}

void BulkInsert::bind(int column, QStringView text)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->bindParameter(column + 1, text);
    if (column == d->keyColumn)
        d->keyText = text.toString();
}

void BulkInsert::bind(int column, QLatin1StringView text)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->bindParameter(column + 1, text);
    if (column == d->keyColumn)
        d->keyText = QString(text);
}

void BulkInsert::bind(int column, qint64 number)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->bindParameter(column + 1, number);
    if (column == d->keyColumn)
        d->keyText = QString::number(number);
}

void BulkInsert::bindNull(int column)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->insert->bindNull(column + 1);
    for (const auto& c : d->checks)
        c->bindNull(column + 1);
    if (column == d->keyColumn)
        d->keyText.clear();
}

bool BulkInsert::insert(EngineError* error)
{
    if (!ok() || d->closed) {
        if (error)
            *error = ok() ? otherError(d->decl.name, QStringLiteral("the batch is closed")) : m_error;
        return false;
    }
    d->insert->bind(0, m_next);
    qint64 key = 0;
    char keyBytes[32] = {};
    const bool numbered = d->keyParam >= 0 && d->keyText.isEmpty();
    if (numbered) {
        if (!d->keysLoaded && !d->loadKeys(error))
            return false;
        key = d->nextKey();
        keyBytes[zeroPadded(key, d->decl.autoKeyWidth, keyBytes)] = 0;
        d->bindParameter(d->keyParam, QLatin1StringView(keyBytes));
    } else if (d->keyParam >= 0) {
        key = keyNumber(d->keyText);
    }
    const bool added = d->passesChecks(error) && d->insert->exec(error);
    // An empty key the caller gave stands again for the next row.
    if (numbered && d->keyColumn >= 0)
        d->bindParameter(d->keyParam, QLatin1StringView(""));
    if (!added)
        return false;
    if (d->keyParam >= 0) {
        // Until the numbers in use are loaded, the table itself holds the keys given so far.
        if (d->keysLoaded)
            d->useKey(key);
        m_lastKey = numbered ? QString::fromLatin1(keyBytes) : d->keyText;
    }
    ++m_next;
    ++m_rows;
    return true;
}

bool BulkInsert::commit(EngineError* error)
{
    if (!ok() || d->closed) {
        if (error)
            *error = ok() ? otherError(d->decl.name, QStringLiteral("the batch is closed")) : m_error;
        if (!d->closed)
            d->close(false);
        return false;
    }
    d->checks.clear();
    d->insert.reset();
    QString why;
    bool done = d->restoreStructure(&why);
    if (done && d->tx && !d->tx->commit()) {
        done = false;
        why = Database::db().lastError().text();
    }
    if (!done && error)
        *error = otherError(d->decl.name, why);
    d->close(done);
    return done;
}

// ---- TableUse ----

TableUse::TableUse(const QString& table, bool exclusive)
    : m_table(table.toLower())
    , m_exclusive(exclusive)
{
    Use& u = uses()[m_table];
    if (u.exclusive || (exclusive && u.shared > 0)) {
        m_ok = false;
        return;
    }
    if (exclusive)
        u.exclusive = true;
    else
        ++u.shared;
    m_ok = true;
}

TableUse::~TableUse()
{
    if (!m_ok)
        return;
    Use& u = uses()[m_table];
    if (m_exclusive)
        u.exclusive = false;
    else
        --u.shared;
}

bool TableUse::inUse(const QString& table)
{
    const auto it = uses().constFind(table.toLower());
    return it != uses().constEnd() && (it->exclusive || it->shared > 0);
}

// ---- Cursor ----

Cursor::Cursor(const QString& table, const QString& filter, const QVariantList& binds)
    : m_table(table)
    , m_filter(filter)
    , m_binds(binds)
{
}

bool Cursor::load(const QString& where, const QVariantList& binds, const QString& order)
{
    QString sql = QStringLiteral("SELECT rowid AS \"_recno\", * FROM %1 WHERE (%2)")
                      .arg(Database::qualified(m_table), m_filter.isEmpty() ? QStringLiteral("1") : m_filter);
    if (!where.isEmpty())
        sql += QStringLiteral(" AND ") + where;
    sql += QStringLiteral(" ORDER BY rowid ") + order + QStringLiteral(" LIMIT 1");
    QSqlQuery query(Database::db());
    QVariantList all = m_binds;
    all << binds;
    if (!run(query, sql, all, nullptr) || !query.next()) {
        m_row.clear();
        return false;
    }
    const QSqlRecord rec = query.record();
    m_row.clear();
    for (int i = 1; i < rec.count(); ++i)
        m_row.insert(rec.fieldName(i), query.value(i));
    m_recno = query.value(0).toLongLong();
    return true;
}

bool Cursor::first()
{
    const bool ok = load(QString(), {}, QStringLiteral("ASC"));
    m_eof = m_bof = !ok;
    return ok;
}

bool Cursor::last()
{
    const bool ok = load(QString(), {}, QStringLiteral("DESC"));
    m_eof = m_bof = !ok;
    return ok;
}

bool Cursor::next()
{
    const bool ok = load(QStringLiteral("rowid > ?"), {m_recno}, QStringLiteral("ASC"));
    m_bof = false;
    m_eof = !ok;
    if (!ok)
        m_recno = Database::recordCount(m_table) + 1;
    return ok;
}

bool Cursor::prior()
{
    const bool ok = load(QStringLiteral("rowid < ?"), {m_recno}, QStringLiteral("DESC"));
    m_eof = false;
    m_bof = !ok;
    if (!ok)
        first();
    m_bof = !ok;
    return ok;
}

bool Cursor::gotoRecord(qint64 recno)
{
    const bool ok = load(QStringLiteral("rowid = ?"), {recno}, QStringLiteral("ASC"));
    m_eof = m_bof = false;
    m_recno = recno;
    if (!ok)
        m_eof = true;
    return ok;
}

QVariant Cursor::value(const QString& field) const
{
    return m_row.value(field);
}

bool Cursor::replace(const QString& field, const QVariant& value, EngineError* error)
{
    return replace(QVariantMap{{field, value}}, error);
}

bool Cursor::replace(const QVariantMap& values, EngineError* error)
{
    if (m_eof || m_row.isEmpty())
        return false;
    QStringList sets;
    QVariantList binds;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        sets << q(it.key()) + QStringLiteral(" = ?");
        binds << it.value();
    }
    binds << m_recno;
    QSqlQuery query(Database::db());
    if (!run(query, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Database::qualified(m_table), sets.join(QStringLiteral(", "))),
             binds, error))
        return false;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_row.insert(it.key(), it.value());
    return true;
}

bool Cursor::remove(EngineError* error)
{
    if (m_eof || m_row.isEmpty())
        return false;
    QSqlQuery query(Database::db());
    return run(query, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::qualified(m_table)), {m_recno}, error);
}

} // namespace rt
