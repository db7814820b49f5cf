/*
 * Runs a SQLite database made of one container file and separate table files attached to the same
 * connection. open() checks the files, then creates what the Schema registry declares, so
 * declarations must be registered before it. The shared EngineState records which files were
 * attached; schemaOf() reads it to pick the schema that qualified() puts before a table name, and
 * the whole-table jobs (pack, zap, alterColumns) build their SQL on that. A table holds only its
 * live rows: marked ones sit in a shadow table under their old record number, so these jobs must
 * keep both in step. They work inside a Transaction, and returning before commit() abandons their
 * changes.
 */
#include "platform/runtime/enginesql.h"

#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QSqlError>

namespace rt {

using namespace engine;

namespace {

// `attached` and `extra` hold schema aliases, while `damaged` holds full file paths. An alias
// belongs in `attached` only if its file passed the check in open(), because schemaOf(),
// tableNames() and validate() rely on that list.
struct EngineState {
    bool open = false;
    QStringList attached; // separate files attached at open, in order
    QStringList extra; // aliases attached later
    QStringList damaged;
};

EngineState& state()
{
    // Built on first use, so there is no dependence on the order in which static objects of other
    // files are set up.
    static EngineState s;
    return s;
}

} // namespace

QString Database::containerPath()
{
    return joinPath(progPath(QStringLiteral("data")), QStringLiteral("menjin.db"));
}

// The same `file` name also serves as the schema alias when open() attaches the file.
QString Database::tableFilePath(const QString& file)
{
    return joinPath(progPath(QStringLiteral("data")), file + QStringLiteral(".db"));
}

QSqlDatabase Database::db()
{
    // The `false` keeps Qt from opening the connection as a side effect, so asking for the handle
    // after close() does not bring the database back.
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

bool Database::isOpen()
{
    // Both parts are needed: the connection is already open while open() still checks files and
    // creates tables, but the flag is set only after the commit.
    return state().open && db().isOpen();
}

QStringList Database::damagedFiles()
{
    return state().damaged;
}

bool Database::open(QString* error)
{
    // Reopening starts from nothing: the old connection and its attachments go first, so query
    // objects made on it must not be used afterwards.
    close();
    // SQLite creates a missing database file but not the folder it lies in.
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
    // This also clears the damaged list, which close() leaves alone so that it can still be read
    // after closing.
    s = EngineState();
    runPlain(QStringLiteral("PRAGMA foreign_keys = OFF"));

    // Check the container before anything is written to it.
    {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA main.quick_check")) || !check.next()
            || check.value(0).toString() != QLatin1String("ok")) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(containerPath(),
                    check.lastError().text().isEmpty() ? check.value(0).toString() : check.lastError().text());
            db.close();
            return false;
        }
    }

    // Several tables may share one file, and a file can be attached under its alias only once.
    // Declared files "", "a", "b", "a" give the list a, b.
    QStringList files;
    for (const TableDecl& t : Schema::tables()) {
        if (!t.file.isEmpty() && !files.contains(t.file))
            files << t.file;
    }
    for (const QString& f : files) {
        QString why;
        // A file that does not exist yet is not damage: SQLite creates it empty on attaching, the
        // check answers "ok", and its tables are created further down.
        if (!attach(tableFilePath(f), f, &why)) {
            s.damaged << tableFilePath(f);
            continue;
        }
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA %1.quick_check").arg(q(f))) || !check.next()
            || check.value(0).toString() != QLatin1String("ok")) {
            // The check's result must be finished first, since SQLite refuses to detach a database
            // that a running statement still reads.
            check.finish();
            detach(f);
            s.damaged << tableFilePath(f);
            continue;
        }
        // attach() filed the alias under `extra`; having passed the check, it moves to `attached`,
        // and from here on schemaOf() sends the file's tables to it.
        s.extra.removeAll(f);
        s.attached << f;
    }

    // One transaction covers the tables and views of the container and of the attached files, so a
    // declaration that fails stops the opening and the earlier ones are rolled back with it.
    Transaction tx(db);
    QString why;
    for (const TableDecl& t : Schema::tables()) {
        // A damaged separate file costs only its own tables: they are skipped and the opening goes
        // on, whereas a damaged container ended it above.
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
        // SQLite does not let a view stored in one file name tables of another attached file. A
        // temp view may, but it vanishes with the connection and so is created at each opening.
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
            // This handle must be gone before removeDatabase(), or Qt warns that the connection is
            // still in use; the inner block ends its life in time.
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
}

bool Database::attach(const QString& path, const QString& alias, QString* error)
{
    QSqlQuery query(db());
    // The path is bound as a value, so quotes or spaces in it need no escaping; the alias is
    // written in as a quoted name.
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
    // The alias leaves both lists whatever the statement returned; after that, schemaOf() answers
    // "main" for tables declared in that file.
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
    // Works on a copy, so the registry's declaration stays as it is. Fixed rows, declared triggers
    // and the automatic key are dropped from it, which leaves the structure without the original's
    // content or behaviour.
    TableDecl copy = *decl;
    copy.name = newName;
    copy.file = alias;
    copy.fill = nullptr;
    copy.triggers.clear();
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
    // The new columns go into a copy, from which the triggers are built below; the registry keeps
    // the columns it was given.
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
            // The table itself (`typed`) gets full definitions and constraints. The shadow table
            // gets bare column names behind its key, so marked rows come back without being
            // converted or refused.
            defs << (typed ? q(c.name) + QLatin1Char(' ') + c.definition : q(c.name));
            if (have.contains(c.name))
                kept << q(c.name);
        }
        if (typed)
            defs << decl.constraints;
        const QString aside = QStringLiteral("temp.\"_alter\"");
        // The row numbers travel under a name no kept column has.
        QString keyName = QStringLiteral("_alter_key");
        // SQLite compares column names without regard to case, so the search does too: if the
        // table has a column "_Alter_Key", the key travels as "_alter_key_".
        while (have.contains(keyName, Qt::CaseInsensitive))
            keyName += QLatin1Char('_');
        const QString keyAside = q(keyName);
        // The three lists must stay in the same order, key first. Going from columns a, b to b, c
        // keeps only b: the rows go aside as _alter_key, b and return into rowid, b, while c takes
        // its default.
        QStringList from { q(key) + QStringLiteral(" AS ") + keyAside }, to { q(key) }, back { keyAside };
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
    for (const QString& trig : QStringList { table + QStringLiteral("__mark"), table + QStringLiteral("__ins") }) {
        if (!runPlain(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(S, q(trig)), &why))
            return fail(why);
    }
    if (!rebuild(table, QStringLiteral("rowid"), true))
        return fail(why);
    // The marked rows need the same new columns as the live ones, and keep their record numbers
    // through "_recno".
    if (decl.markDeleted && tableExists(schema, shadowName(table))
        && !rebuild(shadowName(table), QStringLiteral("_recno"), false))
        return fail(why);
    // Dropping the old table took its indexes and declared triggers along, so all of them are made
    // again. Indexes come after the rows, so a unique index that the kept values violate fails
    // here and undoes the whole change.
    for (const IndexDecl& ix : decl.indexes) {
        // SQLite takes the schema before the index name, not before the table name, which it looks
        // up in that same schema.
        const QString sql
            = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2%3 ON %4(%5)")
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
    QStringList schemas { QStringLiteral("main") };
    schemas << state().attached;
    for (const QString& s : schemas) {
        QSqlQuery query(db());
        if (!query.exec(
                QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' ORDER BY rowid").arg(q(s))))
            continue;
        while (query.next()) {
            const QString n = query.value(0).toString();
            // Leaves out SQLite's internal tables and the shadow tables, which hold marked rows
            // and are not tables in their own right.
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
    // An undeclared table, or one whose separate file is not attached, also ends up here.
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
    // Emptying the shadow table is what removes the marked rows for good; the gaps they leave in
    // the numbering are closed next.
    if (tableExists(schema, shadowName(table))
        && !run(query, QStringLiteral("DELETE FROM %1.%2").arg(q(schema), q(shadowName(table))), {}, error))
        return false;
    const qint64 count = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(T)).toLongLong();
    const qint64 maxRow = scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(T)).toLongLong();
    // Positive, distinct row numbers whose count equals their maximum can only be 1..n, so nothing
    // needs to move. Rows 2, 5, 9 have count 3 and maximum 9 and are renumbered; an empty table
    // gives 0 and 0.
    if (count != maxRow) {
        // The map pairs old with new numbers: 2, 5, 9 become 1, 2, 3. All rows first move to
        // negative numbers, so a new number cannot hit a row still waiting, in whatever order
        // SQLite visits them; row -5 then finds o = 5 and becomes 2. In the last update rowid
        // needs the table's name before it, as a bare rowid inside the subquery would mean the
        // map's own.
        const QStringList steps {
            QStringLiteral("DROP TABLE IF EXISTS temp.\"_packmap\""),
            QStringLiteral("CREATE TEMP TABLE \"_packmap\"(o INTEGER PRIMARY KEY, n INTEGER NOT NULL)"),
            QStringLiteral(
                "INSERT INTO temp.\"_packmap\"(o, n) SELECT rowid, row_number() OVER (ORDER BY rowid) FROM %1")
                .arg(T),
            QStringLiteral("UPDATE %1 SET rowid = -rowid").arg(T),
            QStringLiteral("UPDATE %1 SET rowid = (SELECT n FROM temp.\"_packmap\" WHERE o = -%2.rowid)")
                .arg(T, q(table)),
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
    // Only columns present on both sides are copied: a, b, c into a, c, d copies a and c, and d
    // takes its default. If none are shared, as when the table is missing on one side, the copy is
    // refused.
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
    // The same list names the target and the source columns, so values land under their own names
    // even if the two tables order them differently.
    const QString cols = quoted.join(QStringLiteral(", "));
    QSqlQuery query(db());
    // Live rows first: with no marks yet, the insert trigger leaves their numbers as they are.
    if (!run(query,
            QStringLiteral("INSERT INTO %1.%2(rowid, %3) SELECT rowid, %3 FROM %4.%2")
                .arg(q(toSchema), q(table), cols, q(fromSchema)),
            {}, error))
        return false;
    // Marked rows are copied only if both sides have a shadow table. If this step fails the live
    // rows are already in, and it is the caller's rollback that takes them out.
    const QString shadow = shadowName(table);
    if (tableExists(fromSchema, shadow) && tableExists(toSchema, shadow)
        && !run(query,
            QStringLiteral("INSERT INTO %1.%2(\"_recno\", %3) SELECT \"_recno\", %3 FROM %4.%2")
                .arg(q(toSchema), q(shadow), cols, q(fromSchema)),
            {}, error))
        return false;
    return true;
}

bool Database::reindex(const QString& table)
{
    // Rebuilds the table's indexes from its rows; the rows and their record numbers are not
    // touched.
    return runPlain(QStringLiteral("REINDEX %1").arg(qualified(table)));
}

bool Database::zap(const QString& table, EngineError* error)
{
    const QString schema = schemaOf(table);
    Transaction tx;
    QSqlQuery query(db());
    // Removed rows leave no marks, so the marking trigger stands aside for the
    // statement (inside the transaction: a failure puts it back).
    const TableDecl* decl = Schema::find(table);
    // The trigger may be dropped only if it can be built again, which takes the declaration.
    const bool marks = decl && decl->markDeleted && tableExists(schema, shadowName(table));
    if (marks
        && !run(query,
            QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(q(schema), q(table + QStringLiteral("__mark"))), {},
            error))
        return false;
    if (!run(query, QStringLiteral("DELETE FROM %1").arg(qualified(table)), {}, error))
        return false;
    if (marks) {
        QString why;
        // The trigger has to be back before the commit, otherwise later deletions would leave no
        // marks.
        if (!createEngineTriggers(*decl, &why)) {
            if (error) {
                error->number = ERR_OTHER;
                error->text = why;
            }
            return false;
        }
    }
    // Rows marked earlier go as well, so recordCount() drops to 0 along with liveCount(). This
    // depends only on the shadow table being there, not on the declaration.
    if (tableExists(schema, shadowName(table))
        && !run(query, QStringLiteral("DELETE FROM %1.%2").arg(q(schema), q(shadowName(table))), {}, error))
        return false;
    return tx.commit();
}

QStringList Database::validate()
{
    QStringList problems;
    for (const QString& d : state().damaged)
        problems << QStringLiteral("%1: cannot be opened or is damaged").arg(d);
    QStringList schemas { QStringLiteral("main") };
    schemas << state().attached;
    for (const QString& s : schemas) {
        QSqlQuery query(db());
        // integrity_check goes further than the quick_check used at opening: it also compares the
        // indexes with the rows. It gives the single row "ok" or one row per problem.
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
        // The file itself is already reported as damaged, so its tables are not listed again as
        // missing.
        if (!t.file.isEmpty() && !state().attached.contains(t.file))
            continue;
        if (!tableExists(t.file.isEmpty() ? QStringLiteral("main") : t.file, t.name))
            problems << QStringLiteral("table %1 is missing").arg(t.name);
    }
    return problems;
}

qint64 Database::liveCount(const QString& table)
{
    // Marked rows have left the table for its shadow, so a plain count sees live rows only.
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(qualified(table))).toLongLong();
}

qint64 Database::recordCount(const QString& table)
{
    qint64 n = liveCount(table);
    const QString schema = schemaOf(table);
    // With 7 live rows and 2 marked ones this gives 9; without a shadow table the live count is
    // the whole count.
    if (tableExists(schema, shadowName(table)))
        n += scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(q(schema), q(shadowName(table)))).toLongLong();
    return n;
}

bool Database::isMarked(const QString& table, qint64 recno)
{
    const QString schema = schemaOf(table);
    // Without a shadow table nothing can be marked. A number that no row ever had also gives
    // false, so false does not prove that the row exists.
    if (!tableExists(schema, shadowName(table)))
        return false;
    return scalar(
               QStringLiteral("SELECT count(*) FROM %1.%2 WHERE \"_recno\" = ?").arg(q(schema), q(shadowName(table))),
               { recno })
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
    // A failed statement and an empty result both return an invalid QVariant, which toLongLong()
    // turns into 0. A caller that must tell an error from a zero needs exec() or its own query.
    if (!run(query, sql, binds, nullptr) || !query.next())
        return QVariant();
    return query.value(0);
}

} // namespace rt
