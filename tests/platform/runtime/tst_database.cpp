/*
 * Tests the runtime's database layer by running small statements against a fresh database and
 * comparing rows, positions, keys and error numbers with exact expected values. Three tables serve
 * the tests: `people` with automatic keys, a delete trigger and two insert checks, `stops`, which
 * one of those checks reads, and `swipes`, which has a file of its own. For each test, init()
 * makes a folder, declares the tables and opens the database, and cleanup() undoes this in
 * reverse. A deleted row is only marked and keeps its position until a pack, so many tests compare
 * live rows and stored positions separately. The bulk insert and statement tests do the same work
 * twice, the second time by another route, and require equal results.
 */
#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QtTest>

using namespace rt;

namespace {

void declarePeople()
{
    // Declaring a table name a second time adds to its columns, so the schema has to be emptied
    // before each declaration from scratch.
    Schema::clear();
    TableDecl t;
    t.name = QStringLiteral("people");
    // The empty default is what asks for a number: an insert that leaves this column out, or
    // brings '', gets the next automatic key.
    t.col(QStringLiteral("用户编号"), QStringLiteral("TEXT NOT NULL DEFAULT ''"))
        .col(QStringLiteral("姓名"), QStringLiteral("TEXT NOT NULL DEFAULT '' CONSTRAINT \"姓名\" CHECK (trim(\"姓名\") <> '')"))
        .col(QStringLiteral("locked"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // `true` makes the key unique, which is what a second '000001' runs into. The index on
    // `swipes` passes `false`, because many rows there share one card.
    t.indexes << tagIndex(t.name, QStringLiteral("用户编号"), true);
    t.autoKeyField = QStringLiteral("用户编号");
    // Keys are text padded with zeros to six places, so the first one is "000001" and text order
    // agrees with number order.
    t.autoKeyWidth = 6;
    // arg() fills only %1 here; {S} stays in the declared text. The apostrophe in the message is
    // deliberate test data: the text has to come back unchanged from inside an SQL string literal.
    t.triggers << QStringLiteral("CREATE TRIGGER IF NOT EXISTS {S}\"people_nodelete\" BEFORE DELETE ON \"people\" "
                                 "WHEN OLD.locked <> 0 BEGIN %1 END")
                      .arg(refusalStatement(QStringLiteral("locked: it's kept")));
    // The condition describes the rows to refuse, not the rows to accept. A name '禁' with locked =
    // 0 makes it true and is refused; the same name with locked = 1 passes.
    t.insertChecks << InsertCheckDecl { QStringLiteral("people_check"),
        QStringLiteral("trim(NEW.\"姓名\") = '禁' AND NEW.locked = 0"), QStringLiteral("people: 禁 only locked") };
    // This condition depends on another table, so its answer can change between two inserts
    // although the inserted rows look alike. It refuses unlocked rows as soon as `stops` holds
    // 'all'.
    t.insertChecks << InsertCheckDecl { QStringLiteral("people_stop"),
        QStringLiteral("NEW.locked = 0 AND EXISTS (SELECT 1 FROM \"stops\" WHERE \"what\" = 'all')"),
        QStringLiteral("people: stopped") };
    Schema::declare(t);

    TableDecl stops;
    stops.name = QStringLiteral("stops");
    stops.col(QStringLiteral("what"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    Schema::declare(stops);

    TableDecl swipes;
    swipes.name = QStringLiteral("swipes");
    // A file name puts the table in a separate database file, attached under the name `swipes`.
    // That is why its indexes are looked up in swipes.sqlite_master.
    swipes.file = QStringLiteral("swipes");
    swipes.col(QStringLiteral("card"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    swipes.indexes << IndexDecl{QStringLiteral("swipes_card"), QStringLiteral("\"card\""), false};
    Schema::declare(swipes);
}

// Gives the first column of each row as text. A statement that fails gives an empty list, just as
// one without rows does, so an expected empty list alone doesn't show that the SQL ran.
QStringList column(const QString& sql)
{
    QStringList out;
    QSqlQuery query(Database::db());
    query.exec(sql);
    while (query.next())
        out << query.value(0).toString();
    return out;
}

// Leaves the key out of the insert, so each row added here is numbered by the engine. `e` may be
// null when the caller needs only the result.
bool add(const QString& name, EngineError* e = nullptr, int locked = 0)
{
    return Database::exec(QStringLiteral("INSERT INTO people(\"姓名\", locked) VALUES (?, ?)"), {name, locked}, e);
}

// A row to add: its name and the key it brings ("" for a numbered one).
struct NewRow {
    QString name;
    QString key;
};

// Brings `people` to a start state: "a" to "f" numbered 1 to 6, then the
// names in `marked` deleted (marked), then packed when asked.
bool startState(const QStringList& marked, bool packed)
{
    // The numbers 1 to 6 hold only on an empty table, as both positions and keys go on from what
    // is already stored.
    for (const char* n : {"a", "b", "c", "d", "e", "f"})
        if (!add(QString::fromLatin1(n)))
            return false;
    // The deletions come after all six inserts, so no name can take over a number freed by
    // another. With "b" and "d" marked and packed, positions 1 to 4 hold a, c, e, f with keys 1,
    // 3, 5, 6: numbers 2 and 4 are free.
    for (const QString& n : marked)
        if (!Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = ?"), {n}))
            return false;
    return !packed || Database::pack(QStringLiteral("people"));
}

// Lists live rows only, as "position:key:name", for example "1:000001:a". Putting position and key
// side by side shows when they part, as they do after a pack.
QStringList peopleRows()
{
    return column(QStringLiteral("SELECT rowid || ':' || \"用户编号\" || ':' || \"姓名\" FROM people ORDER BY rowid"));
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each run. A slot
// ending in _data isn't a test itself: it supplies the rows for the test of the same name, and
// each row gets its own init() and cleanup().
class TestDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the folder has to be there for the files, and the tables must be declared
    // before open(), which creates them or adds their missing columns. Two tests also call this by
    // hand, after cleanup(), to start again on empty tables.
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        declarePeople();
        QString error;
        QVERIFY2(Database::open(&error), qPrintable(error));
    }
    // The database is closed before the folder goes, so that no open file is left in a folder
    // being removed.
    void cleanup()
    {
        Database::close();
        Schema::clear();
        m_folder.reset();
    }

    void constraintFailuresMapToEngineNumbers();
    void automaticKeysTakeTheLowestFreeNumber();
    void markedRowsHoldTheirPlaceUntilPack();
    void failedMultiRowChangeLeavesTablesAsTheyWere();
    void separateFileIsAttachedAndListed();
    void reopeningAddsDeclaredColumns();
    void exclusiveUseIsRefusedWhileInUse();
    void cursorWalksStoredOrder();
    void zapRemovesEveryRowWithoutMarks();
    void removeAllMarksAsDeletingEachRow();
    void bulkInsertGivesWhatSingleInsertsGive_data();
    void bulkInsertGivesWhatSingleInsertsGive();
    void bulkInsertRefusedRowLeavesTheBatchUsable();
    void bulkInsertWithoutCommitTakesEverythingBack();
    void bulkInsertMakesTheInsertChecks();
    void bulkInsertKeepsTheIndexes();
    void bulkInsertInsideATransactionGoesWithIt();
    void alterColumnsKeepsValuesNumbersAndMarks();
    void statementGivesValuesAsStored();
    void statementBindsAVariantAsTheDriverDoes_data();
    void statementBindsAVariantAsTheDriverDoes();
    void statementReadsAValueAsTheDriverDoes_data();
    void statementReadsAValueAsTheDriverDoes();

private:
    // Owned from init() to cleanup(); the database files live in it, so it must outlast the open
    // database.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

void TestDatabase::constraintFailuresMapToEngineNumbers()
{
    QVERIFY(add(QStringLiteral("張三")));
    EngineError e;
    // The row before it was numbered 000001, so the key given here clashes with it.
    QVERIFY(!Database::exec(QStringLiteral("INSERT INTO people(\"用户编号\", \"姓名\") VALUES ('000001', '李四')"), {}, &e));
    QCOMPARE(e.number, int(ERR_DUPLICATE_KEY));
    QCOMPARE(e.field, QStringLiteral("用户编号"));

    // Two blanks aren't null and aren't equal to '', so only the trim() in the column's CHECK
    // catches them. The constraint bears the column's name, which is the name expected in `field`.
    QVERIFY(!add(QStringLiteral("  "), &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
    QCOMPARE(e.field, QStringLiteral("姓名"));

    // NULL meets the NOT NULL rule instead of the CHECK, yet callers get the same number and field
    // for both.
    QVERIFY(!Database::exec(QStringLiteral("INSERT INTO people(\"姓名\") VALUES (NULL)"), {}, &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
    QCOMPARE(e.field, QStringLiteral("姓名"));

    QVERIFY(add(QStringLiteral("王五"), nullptr, 1));
    // The trigger's refusal has its own number, and its message arrives word for word, with
    // nothing put before or after it.
    QVERIFY(!Database::exec(QStringLiteral("DELETE FROM people WHERE locked = 1"), {}, &e));
    QCOMPARE(e.number, int(ERR_TRIGGER));
    QCOMPARE(e.text, QStringLiteral("locked: it's kept"));
    // 張三 and 王五 are left: the three refused inserts added nothing and the refused delete removed
    // nothing.
    QCOMPARE(Database::liveCount(QStringLiteral("people")), qint64(2));
}

void TestDatabase::automaticKeysTakeTheLowestFreeNumber()
{
    for (const char* n : {"a", "b", "c", "d"})
        QVERIFY(add(QString::fromLatin1(n)));
    QCOMPARE(column(QStringLiteral("SELECT \"用户编号\" FROM people ORDER BY rowid")),
             QStringList({"000001", "000002", "000003", "000004"}));
    // Number 2 is marked deleted but not packed: it still holds its number.
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"用户编号\" = '000002'")));
    QVERIFY(add(QStringLiteral("e")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"用户编号\" FROM people WHERE \"姓名\" = 'e'")).toString(),
             QStringLiteral("000005"));
    // After pack the number is free again and is given out first.
    QVERIFY(Database::pack(QStringLiteral("people")));
    // After the pack the keys in use are 1, 3, 4 and 5, so the gap at 2 is filled before 6 is
    // given out.
    QVERIFY(add(QStringLiteral("f")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"用户编号\" FROM people WHERE \"姓名\" = 'f'")).toString(),
             QStringLiteral("000002"));
}

void TestDatabase::markedRowsHoldTheirPlaceUntilPack()
{
    for (const char* n : {"a", "b", "c"})
        QVERIFY(add(QString::fromLatin1(n)));
    // The marked rows are the last two on purpose. If new positions were counted from the live
    // rows, "d" would get 2 instead of 4.
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" IN ('b', 'c')")));
    // Hidden from readers, still counted as positions; a new row goes after them.
    QCOMPARE(column(QStringLiteral("SELECT \"姓名\" FROM people")), QStringList({"a"}));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(3));
    QVERIFY(Database::isMarked(QStringLiteral("people"), 3));
    QVERIFY(add(QStringLiteral("d")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT rowid FROM people WHERE \"姓名\" = 'd'")).toLongLong(), qint64(4));

    QVERIFY(Database::pack(QStringLiteral("people")));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(2));
    // Packing moves rows up to close the gaps: "d" goes from position 4 to 2. A position
    // remembered from before a pack may therefore name another row or none.
    QCOMPARE(column(QStringLiteral("SELECT rowid || ':' || \"姓名\" FROM people ORDER BY rowid")), QStringList({"1:a", "2:d"}));
    // Position 2 belonged to the marked "b" before. The old mark must not pass to the row that
    // moved there.
    QVERIFY(!Database::isMarked(QStringLiteral("people"), 2));
}

void TestDatabase::failedMultiRowChangeLeavesTablesAsTheyWere()
{
    QVERIFY(add(QStringLiteral("a")));
    {
        // The inner block bounds the guard's life: leaving it without commit() takes back the
        // insert and the update, which had both succeeded by themselves.
        Transaction tx;
        QVERIFY(add(QStringLiteral("b")));
        QVERIFY(Database::exec(QStringLiteral("UPDATE people SET \"姓名\" = 'changed' WHERE \"姓名\" = 'a'")));
        EngineError e;
        QVERIFY(!add(QString(), &e)); // the third change fails
        QCOMPARE(e.number, int(ERR_FIELD_RULE));
        // the guard goes out of scope without commit
    }
    QCOMPARE(column(QStringLiteral("SELECT \"姓名\" FROM people")), QStringList({"a"}));
    {
        // An inner transaction can be dropped alone. "c" goes with `inner`, while "b", added
        // before it, stays and is kept by the outer commit.
        Transaction outer;
        QVERIFY(add(QStringLiteral("b")));
        {
            Transaction inner;
            QVERIFY(add(QStringLiteral("c")));
        }
        QVERIFY(outer.commit());
    }
    QCOMPARE(column(QStringLiteral("SELECT \"姓名\" FROM people ORDER BY rowid")), QStringList({"a", "b"}));
}

void TestDatabase::separateFileIsAttachedAndListed()
{
    QVERIFY(QFile::exists(Database::tableFilePath(QStringLiteral("swipes"))));
    QVERIFY(Database::exec(QStringLiteral("INSERT INTO swipes(card) VALUES ('0001234567')")));
    QCOMPARE(Database::tableNames(), QStringList({ "people", "stops", "swipes" }));
    QVERIFY(Database::validate().isEmpty());
    // Closed first, so that the file can be overwritten while nothing has it attached.
    Database::close();
    // A damaged separate file is reported, and the container still opens.
    QFile f(Database::tableFilePath(QStringLiteral("swipes")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Opening with WriteOnly empties the file, and 4096 bytes of 'x' lack the header an SQLite
    // file begins with, so it can't be read as a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    QVERIFY(Database::open());
    // open() succeeds even so, which means its result doesn't tell whether all tables are there.
    // Callers learn that from damagedFiles(); the table is also gone from tableNames(), and
    // validate() has something to report.
    QCOMPARE(Database::damagedFiles(), QStringList({Database::tableFilePath(QStringLiteral("swipes"))}));
    QCOMPARE(Database::tableNames(), QStringList({ "people", "stops" }));
    QVERIFY(!Database::validate().isEmpty());
}

void TestDatabase::reopeningAddsDeclaredColumns()
{
    QVERIFY(add(QStringLiteral("a")));
    // Declared columns reach a stored table when the database opens, so it is closed before the
    // declaration grows.
    Database::close();
    // A second subsystem declares the column it needs of the same table.
    TableDecl t;
    t.name = QStringLiteral("people");
    t.col(QStringLiteral("部门"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    Schema::declare(t);
    // Three columns from the first declaration and one from the second: declaring again merges and
    // doesn't replace.
    QCOMPARE(Schema::find(QStringLiteral("people"))->columns.size(), 4);
    QVERIFY(Database::open());
    QVERIFY(Database::exec(QStringLiteral("UPDATE people SET \"部门\" = '研發'")));
    // The deleted row is looked for in people__del with its new column filled, so the store of
    // deleted rows has to gain the column together with the table itself.
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"部门\" FROM people__del")).toString(), QStringLiteral("研發"));
}

void TestDatabase::exclusiveUseIsRefusedWhileInUse()
{
    {
        TableUse shared(QStringLiteral("people"), false);
        QVERIFY(shared.ok());
        // The other spelling must count as the same table; if case mattered, this exclusive use
        // would be granted beside the shared one.
        TableUse exclusive(QStringLiteral("PEOPLE"), true);
        QVERIFY(!exclusive.ok());
    }
    // Both earlier uses ended with their block, the refused one too, so nothing stands in the way
    // now. An exclusive use in turn keeps out even a shared one.
    TableUse exclusive(QStringLiteral("people"), true);
    QVERIFY(exclusive.ok());
    TableUse another(QStringLiteral("people"), false);
    QVERIFY(!another.ok());
}

void TestDatabase::cursorWalksStoredOrder()
{
    for (const char* n : {"a", "b", "c"})
        QVERIFY(add(QString::fromLatin1(n)));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'b'")));
    Cursor c(QStringLiteral("people"));
    QVERIFY(c.first());
    QCOMPARE(c.value(QStringLiteral("姓名")).toString(), QStringLiteral("a"));
    // Steps from record 1 to record 3, as "b" at 2 is marked. The cursor skips marked records but
    // doesn't renumber those after them.
    QVERIFY(c.next());
    QCOMPARE(c.recno(), qint64(3));
    QVERIFY(!c.next());
    QVERIFY(c.eof());
    QVERIFY(!c.gotoRecord(2)); // marked
    // A cursor that has reached the end can still be placed again on a live record.
    QVERIFY(c.gotoRecord(1));
    // Writes straight through to the table, under the same column rules as any update; the empty
    // name further down is refused for that reason.
    QVERIFY(c.replace(QStringLiteral("姓名"), QStringLiteral("z")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"姓名\" FROM people WHERE rowid = 1")).toString(), QStringLiteral("z"));
    EngineError e;
    QVERIFY(!c.replace(QStringLiteral("姓名"), QString(), &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
}

void TestDatabase::zapRemovesEveryRowWithoutMarks()
{
    for (const char* n : {"a", "b", "c"})
        QVERIFY(add(QString::fromLatin1(n)));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'a'")));
    // One row is marked and two are live at this point. Zap removes both kinds and their
    // positions, where a plain delete would leave a record count of 3.
    QVERIFY(Database::zap(QStringLiteral("people")));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(0));
    // Deleting marks rows again afterwards.
    QVERIFY(add(QStringLiteral("d")));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people")));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(1));

    // A refused zap leaves the rows, and the marks still work.
    QVERIFY(add(QStringLiteral("e"), nullptr, 1));
    EngineError e;
    // "e" is locked, so the delete trigger refuses. By now "d" is marked and "e" is live, which
    // makes one live row out of two records.
    QVERIFY(!Database::zap(QStringLiteral("people"), &e));
    QCOMPARE(e.number, int(ERR_TRIGGER));
    QCOMPARE(Database::liveCount(QStringLiteral("people")), qint64(1));
    QVERIFY(Database::exec(QStringLiteral("UPDATE people SET locked = 0")));
    // Marking has to work again after the refused zap: "e" joins "d" as a marked record, so the
    // count stays at 2 and doesn't fall.
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people")));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(2));
}

void TestDatabase::removeAllMarksAsDeletingEachRow()
{
    // removeAll() must end in the same state as a DELETE without a condition. The test records
    // that state first, then starts again and compares.
    const QString people = QStringLiteral("people");
    // The live rows with their numbers, then the mark of every position.
    auto state = [&] {
        QStringList s = peopleRows();
        for (qint64 r = 1; r <= Database::recordCount(people); ++r)
            s << QString::number(Database::isMarked(people, r));
        return s;
    };
    QVERIFY(startState({ QStringLiteral("b") }, false));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people")));
    QVERIFY(add(QStringLiteral("g")));
    const QStringList rowByRow = state();
    // A new folder gives empty tables, so the second way begins with the same positions and
    // numbers as the first.
    cleanup();
    init();
    QVERIFY(startState({ QStringLiteral("b") }, false));
    QVERIFY(Database::removeAll(people));
    QVERIFY(add(QStringLiteral("g")));
    QCOMPARE(state(), rowByRow);

    // A row the delete check refuses keeps every row, and deleting still marks.
    QVERIFY(add(QStringLiteral("h"), nullptr, 1));
    EngineError e;
    QVERIFY(!Database::removeAll(people, &e));
    QCOMPARE(e.number, int(ERR_TRIGGER));
    // "h" stands second among the live rows and adds one unmarked position at the end. All else
    // equals the state before, so the refused call changed nothing.
    QCOMPARE(state(), rowByRow.mid(0, 1) + QStringList { "8:000008:h" } + rowByRow.mid(1) + QStringList { "0" });
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'g'")));
    QCOMPARE(Database::liveCount(people), qint64(1));
    // Six rows from the start state, then "g" and "h". Only "h" is still live, but all eight
    // positions count.
    QCOMPARE(Database::recordCount(people), qint64(8));
}

void TestDatabase::bulkInsertGivesWhatSingleInsertsGive_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<QList<NewRow>>("rows");
    // An empty key asks for a number, as in a single insert.
    const QList<NewRow> three{{"x", ""}, {"y", ""}, {"z", ""}};
    QTest::newRow("gapless") << QStringList() << false << three;
    // Marked rows at the end still hold their positions and their numbers.
    QTest::newRow("marked tail") << QStringList({"e", "f"}) << false << three;
    // Without a pack, 2 and 4 stay taken, so the new rows get 7, 8 and 9.
    QTest::newRow("marked middle") << QStringList({"b", "d"}) << false << three;
    // After pack the numbers of the removed rows are free again, lowest first.
    QTest::newRow("gaps after pack") << QStringList({"b", "d"}) << true << three;
    // Free at the start are 2, 4 and everything from 7. "x" takes 2 itself, "y" gets 4, "z" takes
    // 9, "w" and "v" get 7 and 8, and "u" has to step over 9 to 10. A batch that only counted
    // upwards from its first number would fail here.
    QTest::newRow("keys given in the batch")
        << QStringList({"b", "d"}) << true
        << QList<NewRow>{{"x", "000002"}, {"y", ""}, {"z", "000009"}, {"w", ""}, {"v", ""}, {"u", ""}};
    // No gap exists at first, but the given 8 lies ahead of the count: "y" gets 7, then "z" must
    // skip to 9 and "w" gets 10.
    QTest::newRow("gapless count over a given key")
        << QStringList() << false << QList<NewRow>{{"x", "000008"}, {"y", ""}, {"z", ""}, {"w", ""}};
}

void TestDatabase::bulkInsertGivesWhatSingleInsertsGive()
{
    QFETCH(QStringList, marked);
    QFETCH(bool, packed);
    QFETCH(QList<NewRow>, rows);

    QVERIFY(startState(marked, packed));
    // The single inserts set the expected result, so the data rows need to state no numbers of
    // their own.
    for (const NewRow& r : rows)
        QVERIFY(Database::exec(QStringLiteral("INSERT INTO people(\"姓名\", \"用户编号\") VALUES (?, ?)"), {r.name, r.key}));
    const QStringList single = peopleRows();
    const qint64 singleRecords = Database::recordCount(QStringLiteral("people"));

    cleanup();
    init();
    QVERIFY(startState(marked, packed));
    {
        BulkInsert batch(QStringLiteral("people"), {QStringLiteral("姓名"), QStringLiteral("用户编号")});
        QVERIFY2(batch.ok(), qPrintable(batch.error().text));
        for (const NewRow& r : rows) {
            batch.bind(0, r.name);
            batch.bind(1, r.key);
            EngineError e;
            QVERIFY2(batch.insert(&e), qPrintable(e.text));
            // Read back before the commit: the batch's rows are already visible on this
            // connection, and lastRecno() and lastKey() must name the row just stored.
            QCOMPARE(Database::scalar(QStringLiteral("SELECT \"用户编号\" FROM people WHERE rowid = ?"), {batch.lastRecno()})
                         .toString(),
                     batch.lastKey());
        }
        QVERIFY(batch.commit());
    }
    QCOMPARE(peopleRows(), single);
    QCOMPARE(Database::recordCount(QStringLiteral("people")), singleRecords);
    // The single insert numbers and places rows again after the batch.
    QVERIFY(add(QStringLiteral("after")));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT rowid FROM people WHERE \"姓名\" = 'after'")).toLongLong(),
             singleRecords + 1);
}

void TestDatabase::bulkInsertRefusedRowLeavesTheBatchUsable()
{
    QVERIFY(add(QStringLiteral("a")));
    {
        BulkInsert batch(QStringLiteral("people"), {QStringLiteral("姓名"), QStringLiteral("用户编号")});
        // The key isn't bound at all here, and the row is numbered just as with an empty one.
        batch.bind(0, QStringLiteral("b"));
        QVERIFY(batch.insert());
        EngineError e;
        batch.bind(0, QStringLiteral(" "));
        QVERIFY(!batch.insert(&e)); // the name rule
        QCOMPARE(e.number, int(ERR_FIELD_RULE));
        QCOMPARE(e.field, QStringLiteral("姓名"));
        // Bound values stay from one insert to the next, even after a refusal. "c" is bound once
        // here, refused with the used key, and stored by the later insert that changes only the
        // key.
        batch.bind(0, QStringLiteral("c"));
        batch.bind(1, QStringLiteral("000001"));
        QVERIFY(!batch.insert(&e));
        QCOMPARE(e.number, int(ERR_DUPLICATE_KEY));
        batch.bind(1, QString());
        QVERIFY(batch.insert());
        QCOMPARE(batch.rows(), qint64(2));
        QVERIFY(batch.commit());
    }
    // The refused rows took neither a position nor a number.
    QCOMPARE(peopleRows(), QStringList({"1:000001:a", "2:000002:b", "3:000003:c"}));
}

void TestDatabase::bulkInsertWithoutCommitTakesEverythingBack()
{
    QVERIFY(startState({QStringLiteral("f")}, false));
    const QStringList before = peopleRows();
    // Taken with the SQL text of each table, index and trigger, so that anything the batch took
    // down and put back differently would be noticed.
    const QStringList schema = column(QStringLiteral("SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name"));
    {
        BulkInsert batch(QStringLiteral("people"), {QStringLiteral("姓名")});
        for (const char* n : {"x", "y"}) {
            batch.bind(0, QString::fromLatin1(n));
            QVERIFY(batch.insert());
        }
    }
    QCOMPARE(peopleRows(), before);
    QCOMPARE(column(QStringLiteral("SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name")), schema);
    QVERIFY(add(QStringLiteral("g")));
    // "x" and "y" had positions 7 and 8, which are free again. The marked "f" still holds 6, so
    // "g" gets 7 in both position and number.
    QCOMPARE(peopleRows().last(), QStringLiteral("7:000007:g"));
}

void TestDatabase::bulkInsertMakesTheInsertChecks()
{
    // A single insert meets the check as its trigger.
    EngineError single;
    // The name is refused here only because add() passes locked = 0. Number and text are kept as
    // the measure for the batch.
    QVERIFY(!add(QStringLiteral("禁"), &single));
    QCOMPARE(single.number, int(ERR_TRIGGER));
    QCOMPARE(single.text, QStringLiteral("people: 禁 only locked"));
    const QString schema = QStringLiteral("SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name");
    const QStringList before = column(schema);
    {
        // The batch leaves `locked` to its default, which the check sees.
        BulkInsert batch(QStringLiteral("people"), { QStringLiteral("姓名") });
        batch.bind(0, QStringLiteral("禁"));
        EngineError e;
        QVERIFY(!batch.insert(&e));
        QCOMPARE(e.number, single.number);
        QCOMPARE(e.text, single.text);
        batch.bind(0, QStringLiteral("a"));
        QVERIFY(batch.insert());
        QVERIFY(batch.commit());
    }
    {
        BulkInsert batch(QStringLiteral("people"), { QStringLiteral("姓名"), QStringLiteral("locked") });
        batch.bind(0, QStringLiteral("禁"));
        // The same name passes now, because the check looks at the value given and not at the
        // default.
        batch.bind(1, qint64(1));
        QVERIFY(batch.insert());
        QVERIFY(batch.commit());
    }
    {
        // A check over a default the batch leaves alone is made again once
        // something else than the batch's rows has changed.
        BulkInsert batch(QStringLiteral("people"), { QStringLiteral("姓名") });
        batch.bind(0, QStringLiteral("b"));
        QVERIFY(batch.insert());
        // A change made on the side, while the batch is open. "b" was stored before it and stays;
        // "c" meets the second check, though both rows are of the same kind.
        QVERIFY(Database::exec(QStringLiteral("INSERT INTO stops(what) VALUES ('all')")));
        batch.bind(0, QStringLiteral("c"));
        EngineError e;
        QVERIFY(!batch.insert(&e));
        QCOMPARE(e.text, QStringLiteral("people: stopped"));
        QVERIFY(batch.commit());
    }
    QCOMPARE(peopleRows(), QStringList({ "1:000001:a", "2:000002:禁", "3:000003:b" }));
    // The checks' triggers stand again.
    QCOMPARE(column(schema), before);
    QVERIFY(!add(QStringLiteral("禁")));
    // 'all' is still in `stops`, so "d", which the first check would let through, shows that the
    // second trigger is back as well.
    QVERIFY(!add(QStringLiteral("d")));
}

void TestDatabase::bulkInsertKeepsTheIndexes()
{
    // An empty table's plain indexes are built after the rows; the result is the same.
    const QString indexes = QStringLiteral("SELECT name || sql FROM swipes.sqlite_master WHERE type = 'index' ORDER BY name");
    const QStringList before = column(indexes);
    // Guards the later comparison: two empty lists would be equal too.
    QCOMPARE(before.size(), 1);
    {
        BulkInsert batch(QStringLiteral("swipes"), {QStringLiteral("card")});
        for (int i = 0; i < 100; ++i) {
            // Only seven different cards for 100 rows, so the index holds many equal entries.
            batch.bind(0, QStringLiteral("%1").arg(i % 7));
            QVERIFY(batch.insert());
        }
        QVERIFY(batch.commit());
    }
    QCOMPARE(column(indexes), before);
    // The cards '3' come from i = 3, 10, 17 up to 94, which makes 14 rows. INDEXED BY makes SQLite
    // refuse the statement when it can't use that index, so the count has to come through the
    // rebuilt index and not from a scan of the table.
    QCOMPARE(Database::scalar(QStringLiteral("SELECT count(*) FROM swipes INDEXED BY swipes_card WHERE card = '3'")).toInt(), 14);
    QVERIFY(Database::validate().isEmpty());
}

void TestDatabase::bulkInsertInsideATransactionGoesWithIt()
{
    const QString indexes = QStringLiteral("SELECT name FROM swipes.sqlite_master WHERE type = 'index'");
    QVERIFY(startState({}, false));
    {
        Transaction tx;
        {
            BulkInsert batch(QStringLiteral("people"), {QStringLiteral("姓名")});
            batch.bind(0, QStringLiteral("x"));
            QVERIFY(batch.insert());
            // Two batches on different tables are open at once, and the one declared last ends
            // first.
            BulkInsert swipes(QStringLiteral("swipes"), {QStringLiteral("card")});
            swipes.bind(0, QStringLiteral("1"));
            QVERIFY(swipes.insert());
            // Left without commit: the engine's trigger and the indexes come back at once.
        }
        QCOMPARE(column(indexes), QStringList({"swipes_card"}));
        QVERIFY(add(QStringLiteral("y")));
        // "x" is still there although its batch was never committed. Inside a caller's transaction
        // the batch leaves its rows for that transaction to keep or drop, unlike a batch that
        // stands alone.
        QCOMPARE(peopleRows().mid(6), QStringList({"7:000007:x", "8:000008:y"}));
    }
    // The caller's transaction took everything back.
    QCOMPARE(peopleRows().size(), 6);
    QCOMPARE(Database::liveCount(QStringLiteral("swipes")), qint64(0));
    {
        Transaction tx;
        BulkInsert batch(QStringLiteral("people"), {QStringLiteral("姓名")});
        batch.bind(0, QStringLiteral("z"));
        QVERIFY(batch.insert());
        // This commit alone isn't final: the rows are kept only when `tx` commits too.
        QVERIFY(batch.commit());
        QVERIFY(tx.commit());
    }
    QCOMPARE(peopleRows().last(), QStringLiteral("7:000007:z"));
}

void TestDatabase::alterColumnsKeepsValuesNumbersAndMarks()
{
    const QString text = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    const ColumnDecl key{QStringLiteral("用户编号"), text};
    const ColumnDecl name{QStringLiteral("姓名"), QStringLiteral("TEXT NOT NULL DEFAULT ''")};
    const ColumnDecl locked{QStringLiteral("locked"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")};
    const ColumnDecl extra{QStringLiteral("工资"), QStringLiteral("NUMERIC")};
    for (const char* n : {"a", "b", "c"})
        QVERIFY(add(QString::fromLatin1(n)));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'b'")));

    // A new column starts empty; a column in a new place keeps its values.
    QVERIFY(Database::alterColumns(QStringLiteral("people"), {key, name, locked, extra}));
    QVERIFY(Database::exec(QStringLiteral("UPDATE people SET \"工资\" = 12.5 WHERE \"姓名\" = 'c'")));
    // The list given is the whole new layout in its order, so moving a column means naming all of
    // them.
    QVERIFY(Database::alterColumns(QStringLiteral("people"), {extra, key, name, locked}));
    QCOMPARE(column(QStringLiteral("SELECT name FROM pragma_table_info('people')")),
             QStringList({"工资", "用户编号", "姓名", "locked"}));
    // coalesce() is needed because joining text with NULL gives NULL, which would lose the whole
    // line for "a".
    QCOMPARE(column(QStringLiteral("SELECT rowid || ':' || \"用户编号\" || ':' || \"姓名\" || ':' || coalesce(\"工资\", '-') "
                                   "FROM people ORDER BY rowid")),
             QStringList({"1:000001:a:-", "3:000003:c:12.5"}));
    // A column left out goes; marks, keys, the automatic number and the checks stay.
    QVERIFY(Database::alterColumns(QStringLiteral("people"), {key, name, locked}));
    QCOMPARE(column(QStringLiteral("SELECT name FROM pragma_table_info('people')")), QStringList({"用户编号", "姓名", "locked"}));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(3));
    QVERIFY(Database::isMarked(QStringLiteral("people"), 2));
    // The marked "b" still holds number 2 and position 2, so the new row gets 4 for both.
    QVERIFY(add(QStringLiteral("d")));
    QCOMPARE(column(QStringLiteral("SELECT rowid || ':' || \"用户编号\" FROM people WHERE \"姓名\" = 'd'")),
             QStringList({"4:000004"}));
    EngineError e;
    QVERIFY(!Database::exec(QStringLiteral("INSERT INTO people(\"用户编号\", \"姓名\") VALUES ('000001', 'x')"), {}, &e));
    QCOMPARE(e.number, int(ERR_DUPLICATE_KEY));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'a'")));
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(4));
    // Locking "c" and trying to delete it shows that the table's own delete trigger came through
    // the change of columns.
    QVERIFY(Database::exec(QStringLiteral("UPDATE people SET locked = 1 WHERE \"姓名\" = 'c'")));
    QVERIFY(!Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'c'"), {}, &e));
    QCOMPARE(e.number, int(ERR_TRIGGER));

    // A change that cannot be made leaves the table as it was.
    QVERIFY(!Database::alterColumns(QStringLiteral("people"), {key, name, locked, ColumnDecl{QStringLiteral("NAME2"), text},
                                                               ColumnDecl{QStringLiteral("name2"), text}}));
    QCOMPARE(column(QStringLiteral("SELECT name FROM pragma_table_info('people')")), QStringList({"用户编号", "姓名", "locked"}));
    QCOMPARE(column(QStringLiteral("SELECT \"姓名\" FROM people ORDER BY rowid")), QStringList({"c", "d"}));
    QVERIFY(Database::exec(QStringLiteral("UPDATE people SET locked = 0")));
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM people WHERE \"姓名\" = 'c'")));
    // Still four records after the failed change: "a", "b" and now "c" are marked, "d" is live.
    QCOMPARE(Database::recordCount(QStringLiteral("people")), qint64(4));
}

void TestDatabase::statementGivesValuesAsStored()
{
    // Parameters count from 0, columns from 0; each value keeps its type.
    Statement read(QStringLiteral("SELECT ?, ?, ?, ?, ?"));
    QVERIFY(read.ok());
    read.bind(0, qint64(480));
    read.bind(1, 7.5);
    read.bind(2, QStringLiteral("張三"));
    // Empty text and null are bound next to each other because they must stay distinct: the first
    // reads back as empty but not null text, the second as null text and a null pointer.
    read.bind(3, QStringLiteral(""));
    read.bindNull(4);
    EngineError e;
    e.number = ERR_OTHER; // left by an earlier failure: a row makes it ok
    QVERIFY(read.next(&e));
    QVERIFY(e.ok());
    QCOMPARE(read.type(0), Statement::Type::Integer);
    QCOMPARE(read.integer(0), qint64(480));
    QCOMPARE(read.type(1), Statement::Type::Real);
    QCOMPARE(read.real(1), 7.5);
    QCOMPARE(read.type(2), Statement::Type::Text);
    QCOMPARE(read.text(2), QStringLiteral("張三"));
    // bytes() gives the length in UTF-8, not in characters: the two characters here take six
    // bytes.
    QCOMPARE(QByteArray(read.utf8(2), read.bytes(2)), QStringLiteral("張三").toUtf8());
    QVERIFY(!read.isNull(3));
    QVERIFY(!read.text(3).isNull() && read.text(3).isEmpty());
    QVERIFY(read.isNull(4));
    QVERIFY(read.text(4).isNull());
    QVERIFY(read.utf8(4) == nullptr);
    // next() also gives false when the rows have simply run out. Only the error tells this from a
    // failure, so callers need to look at both.
    QVERIFY(!read.next(&e));
    QVERIFY(e.ok());

    // A failed step says why in the engine's numbers, and the statement runs again.
    QVERIFY(add(QStringLiteral("張三")));
    Statement insert(QStringLiteral("INSERT INTO people(\"用户编号\", \"姓名\") VALUES (?, ?)"));
    insert.bind(0, QStringLiteral("000001"));
    insert.bind(1, QStringLiteral("李四"));
    QVERIFY(!insert.next(&e));
    QCOMPARE(e.number, int(ERR_DUPLICATE_KEY));
    QCOMPARE(e.field, QStringLiteral("用户编号"));
    // Only the key is bound anew; the name is still there from the failed run.
    insert.bind(0, QStringLiteral("000002"));
    // An INSERT gives no row, so false with a clear error is what success looks like here.
    QVERIFY(!insert.next(&e));
    QVERIFY(e.ok());
    QCOMPARE(Database::liveCount(QStringLiteral("people")), qint64(2));

    Statement broken(QStringLiteral("SELECT 1 FROM nowhere"));
    QVERIFY(!broken.ok());
    // The statement failed when it was prepared, and running it reports that reason again instead
    // of a new one.
    QVERIFY(!broken.next(&e));
    QCOMPARE(e.number, int(ERR_OTHER));
    QVERIFY(e.text.contains(QStringLiteral("nowhere")));
}

// Covers the kinds a QVariant may hold. Null and empty forms are separate rows because they can be
// stored differently, and 1 << 40 doesn't fit in 32 bits.
void TestDatabase::statementBindsAVariantAsTheDriverDoes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<double>());
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("text") << QVariant(QStringLiteral("張三 "));
    QTest::newRow("int") << QVariant(-7);
    QTest::newRow("64 bits") << QVariant(qint64(1) << 40);
    QTest::newRow("truth") << QVariant(true);
    QTest::newRow("double") << QVariant(1234.56);
    // The length is given because of the zero byte in the middle, where a plain C string would
    // end.
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x00z", 3));
    QTest::newRow("null bytes") << QVariant(QByteArray());
    QTest::newRow("date") << QVariant(QDate(2026, 12, 27));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 27), QTime(8, 30, 5, 7)));
    QTest::newRow("time") << QVariant(QTime(8, 30, 5, 7));
    QTest::newRow("unsigned 64 bits") << QVariant(quint64(1) << 40);
    QTest::newRow("unsigned") << QVariant(7u);
    // fromValue() keeps the type short, so that the binding has to deal with that type itself.
    QTest::newRow("short") << QVariant::fromValue(short(-3));
    QTest::newRow("float") << QVariant(1.5f);
}

void TestDatabase::statementBindsAVariantAsTheDriverDoes()
{
    // Rows written through the statement read back as rows the SQL module wrote.
    QFETCH(QVariant, value);
    // A column without a type doesn't convert what it's given, so typeof() shows the storage class
    // each route really chose. The table can be created for every data row because init() starts
    // with a new database.
    QVERIFY(Database::exec(QStringLiteral("CREATE TABLE bound(v)")));
    QSqlQuery driver(Database::db());
    QVERIFY(driver.prepare(QStringLiteral("INSERT INTO bound(v) VALUES (?)")));
    driver.addBindValue(value);
    QVERIFY(driver.exec());
    Statement ours(QStringLiteral("INSERT INTO bound(v) VALUES (?)"));
    ours.bind(0, value);
    QVERIFY(ours.exec());
    QSqlQuery read(Database::db());
    // quote() writes the value as an SQL literal, which makes even null and bytes comparable as
    // text. Ordered by rowid, the driver's row comes first and ours second.
    QVERIFY(read.exec(QStringLiteral("SELECT typeof(v), quote(v) FROM bound ORDER BY rowid")));
    QVERIFY(read.next());
    const QString type = read.value(0).toString(), stored = read.value(1).toString();
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), type);
    QCOMPARE(read.value(1).toString(), stored);
}

// The values are SQL literals, quotes included, because the test pastes them into its INSERT
// instead of binding them.
void TestDatabase::statementReadsAValueAsTheDriverDoes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("null") << QStringLiteral("NULL");
    QTest::newRow("empty text") << QStringLiteral("''");
    QTest::newRow("text") << QStringLiteral("'張三 '");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-7");
    QTest::newRow("64 bits") << QStringLiteral("1099511627776");
    QTest::newRow("real") << QStringLiteral("1234.56");
    QTest::newRow("whole real") << QStringLiteral("2.0");
    QTest::newRow("empty blob") << QStringLiteral("x''");
    QTest::newRow("blob") << QStringLiteral("x'01007a'");
}

void TestDatabase::statementReadsAValueAsTheDriverDoes()
{
    // Rows read through the statement hold what the SQL module reads, in every
    // kind of column.
    QFETCH(QString, stored);
    // The column types convert differently, so one literal tests several storage classes: 2.0
    // stays a real in `plain` and `r`, becomes the integer 2 in `n` and `i`, and the text '2.0' in
    // `t`.
    QVERIFY(Database::exec(QStringLiteral("CREATE TABLE held(plain, n NUMERIC, r REAL, t TEXT, i INTEGER)")));
    QVERIFY(Database::exec(QStringLiteral("INSERT INTO held VALUES (%1, %1, %1, %1, %1)").arg(stored)));
    const QString select = QStringLiteral("SELECT plain, n, r, t, i FROM held");
    QSqlQuery driver(Database::db());
    QVERIFY(driver.exec(select));
    QVERIFY(driver.next());
    Statement ours(select);
    QVERIFY(ours.next());
    for (int c = 0; c < 5; ++c) {
        const QVariant theirs = driver.value(c), mine = ours.value(c);
        // The types are compared by themselves, since QVariant's comparison takes an integer 2 and
        // a real 2.0 as equal.
        QCOMPARE(mine.metaType(), theirs.metaType());
        QCOMPARE(mine.isNull(), theirs.isNull());
        QCOMPARE(mine, theirs);
        // A null QString equals an empty one, so the comparison above can't tell them apart and
        // this asks for it directly.
        if (mine.typeId() == QMetaType::QString)
            QCOMPARE(mine.toString().isNull(), theirs.toString().isNull());
    }
}

// Makes a main() with a core application and no GUI. The moc file comes after it because the class
// with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
