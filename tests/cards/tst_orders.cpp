/*
 * Checks order editing without a window: registration strings are parsed into DoorLine values and
 * built again, and OrderEditor collects such lines under an order and stores both. A typical test
 * starts an order through newOrder, adds lines as strings, calls save, and reads the result back
 * from the editor or from the tables by SQL. The save gives the order its number, so an expected
 * 00000001 holds for the first order stored in a test. The database is opened before and closed
 * after a test function, so that stored orders and counts start afresh.
 */
#include "cards/orders.h"
#include "cardsfixture.h"

#include <QTest>

using namespace cards;

class TestOrders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before a test function and, for the data-driven ones, before each row. If
    // the check fails here, the test body is skipped.
    void init() { QVERIFY(m_db.open()); }
    // Runs after a failed test as well, so the next open does not meet a connection left behind.
    void cleanup() { rt::Database::close(); }

    void parsesARegistrationString_data();
    void parsesARegistrationString();
    void buildsStrings_data();
    void buildsStrings();
    void newOrderIsNumberedAndStoredWithItsLines();
    void orderWithoutCardIsRefusedAndStaysPending();
    void addRefusesADoorTheOrderHolds();
    void registeredLineCannotBeRemoved();
    void copyAndPasteSkipsHeldDoorsAndKeepsCopies();
    void blankDoorLinesGoWhenStored();
    void removeOrderTakesItsLinesOrNothing();
    void cardChoicesInSequenceOrder();

private:
    OrderEditor newOrder(const QString& customer, const QString& card);
    cardstest::CardsFolder m_db;
};

// The order comes back unsaved and without lines. The results of chooseCustomer and chooseCard are
// dropped, so an empty card number is not reported here; the test for an order without a card
// relies on that.
OrderEditor TestOrders::newOrder(const QString& customer, const QString& card)
{
    OrderEditor e;
    e.startNew(QStringLiteral("管理員"), QDateTime(QDate(2026, 12, 21), QTime(9, 30)));
    e.chooseCustomer(customer);
    e.chooseCard(card);
    return e;
}

// The string has fixed columns: door 4, controller 4, group 2, port 3, type 1, mode 1, then the
// address. 0005000103002A1192.168.1.100 splits into 0005, 0001, 03, 002, A, 1 and 192.168.1.100.
void TestOrders::parsesARegistrationString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("ip");
    QTest::newRow("network") << "0005000103002A1192.168.1.100" << "0005" << "0001" << "03" << 2 << "A" << "1"
                             << "192.168.1.100";
    // Fifteen characters make a complete string; the address is then empty.
    QTest::newRow("no address") << "0013000305001A0" << "0013" << "0003" << "05" << 1 << "A" << "0" << "";
    QTest::newRow("padded address") << "0008000201005F110.0.0.7       " << "0008" << "0002" << "01" << 5 << "F" << "1"
                                    << "10.0.0.7";
    QTest::newRow("port 255") << "1019025415255A0" << "1019" << "0254" << "15" << 255 << "A" << "0" << "";
}

void TestOrders::parsesARegistrationString()
{
    QFETCH(QString, text);
    QFETCH(QString, door);
    QFETCH(QString, controller);
    QFETCH(QString, group);
    QFETCH(int, port);
    QFETCH(QString, type);
    QFETCH(QString, mode);
    QFETCH(QString, ip);
    // The order number has no place in the string, so it is passed beside it and copied into the
    // line.
    const DoorLine l = parseRegistrationString(text, QStringLiteral("00000007"));
    QCOMPARE(l.order, QStringLiteral("00000007"));
    QCOMPARE(l.door, door);
    QCOMPARE(l.controller, controller);
    QCOMPARE(l.group, group);
    QCOMPARE(l.port, port);
    QCOMPARE(l.type, type);
    QCOMPARE(l.mode, mode);
    QCOMPARE(l.ip, ip);
    // The text is kept as given: in the padded row the address loses its blanks, but regString
    // does not.
    QCOMPARE(l.regString, text);
    // The zone and the registered flag are not in the string either, so a parsed line starts with
    // these defaults.
    QCOMPARE(l.zoneName, QStringLiteral("全天候"));
    QVERIFY(!l.registered);
}

// The picked form ends with the address; the stored form pads the address to 15 characters, which
// gives 15 + 15 = 30 in total.
void TestOrders::buildsStrings_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("network") << 2 << "192.168.1.100" << "0005000103002A1192.168.1.100"
                             << "0005000103002A1192.168.1.100  ";
    QTest::newRow("no address") << 1 << "" << "0005000103001A1" << "0005000103001A1               ";
    // Port 12 becomes 012, and an address of blanks counts as no address, so nothing follows the
    // mode in the picked form.
    QTest::newRow("port 12") << 12 << "  " << "0005000103012A1" << "0005000103012A1               ";
    // This address has exactly 15 characters, so both forms are the same.
    QTest::newRow("full address") << 255 << "192.168.100.200" << "0005000103255A1192.168.100.200"
                                  << "0005000103255A1192.168.100.200";
}

void TestOrders::buildsStrings()
{
    QFETCH(int, port);
    QFETCH(QString, ip);
    QFETCH(QString, picked);
    QFETCH(QString, stored);
    // The type carries a trailing blank on purpose. If it reached the string, the mode and the
    // address would move one column to the right.
    const QString s = pickerString(QStringLiteral("0005"), QStringLiteral("0001"), QStringLiteral("03"), port,
                                   QStringLiteral("A "), QStringLiteral("1"), ip);
    QCOMPARE(s, picked);
    DoorLine l = parseRegistrationString(s, QString());
    l.ip = ip.leftJustified(15); // the table keeps the address blank-padded
    QCOMPARE(storedString(l), stored);
    QCOMPARE(storedString(l).size(), 30);
    QCOMPARE(parseRegistrationString(storedString(l), QString()).ip, ip.trimmed());
}

void TestOrders::newOrderIsNumberedAndStoredWithItsLines()
{
    OrderEditor e = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    QCOMPARE(e.order().name, QStringLiteral("張三"));
    QCOMPARE(e.order().memo, QStringLiteral("photo/000001.jpg"));
    QCOMPARE(e.order().cardSeq, QStringLiteral("000001"));
    QCOMPARE(e.addLine(QStringLiteral("0004000103002A0")), OrderEditor::AddResult::Added);
    QCOMPARE(e.addLine(QStringLiteral("0006000105002A0")), OrderEditor::AddResult::Added);
    rt::EngineError error;
    QVERIFY2(e.save(&error), qPrintable(error.text));
    // The number is given during the save, zero-padded to eight digits, and the editor takes it
    // over.
    QCOMPARE(e.order().number, QStringLiteral("00000001"));
    QVERIFY(!e.isNew());
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE \"分配编号\" = "
                                                 "'00000001'")).toInt(),
             2);

    // A door may stand in several orders: 0004 is already in the first one.
    OrderEditor second = newOrder(QStringLiteral("000002"), QStringLiteral("0007654321"));
    second.addLine(QStringLiteral("0004000103002A0"));
    QVERIFY(second.save());
    QCOMPARE(OrderEditor::orderNumbers(), (QStringList { QStringLiteral("00000001"), QStringLiteral("00000002") }));

    // A fresh editor, so that the values below come from the tables and not from what the first
    // editor still holds.
    OrderEditor reread;
    QVERIFY(reread.load(QStringLiteral("00000001")));
    QCOMPARE(reread.lines().size(), 2);
    QCOMPARE(reread.lines().at(1).door, QStringLiteral("0006"));
    QCOMPARE(reread.order().issued, QDateTime(QDate(2026, 12, 21), QTime(9, 30)));
    QCOMPARE(reread.order().issuer, QStringLiteral("管理員"));
}

void TestOrders::orderWithoutCardIsRefusedAndStaysPending()
{
    OrderEditor e = newOrder(QStringLiteral("000001"), QString());
    e.addLine(QStringLiteral("0004000103002A0"));
    rt::EngineError error;
    QVERIFY(!e.save(&error));
    // The database refuses the order, not a check in the editor, and save passes that error on.
    QCOMPARE(error.number, int(rt::ERR_TRIGGER));
    QVERIFY(e.isNew());
    QCOMPARE(e.lines().size(), 1);
    // The lines must not stay behind in the table when their order was not stored.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 0);
    // After the failed save the editor still holds the order and its line, so adding the card is
    // enough to save it.
    QVERIFY(e.chooseCard(QStringLiteral("0001234567")));
    QVERIFY(e.save(&error));
}

void TestOrders::addRefusesADoorTheOrderHolds()
{
    OrderEditor e = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    QCOMPARE(e.addLine(QString()), OrderEditor::AddResult::Nothing);
    QCOMPARE(e.addLine(QStringLiteral("0004000103002A0")), OrderEditor::AddResult::Added);
    const QList<DoorLine> before = e.lines();
    // Same door 0004, but group 07 instead of 03: the door number alone decides, and the refused
    // string does not change the line already held.
    QCOMPARE(e.addLine(QStringLiteral("0004000107002A0")), OrderEditor::AddResult::Duplicate);
    QCOMPARE(e.lines(), before);
    QVERIFY(e.save());
    OrderEditor other = newOrder(QStringLiteral("000002"), QStringLiteral("0007654321"));
    QCOMPARE(other.addLine(QStringLiteral("0004000107002A0")), OrderEditor::AddResult::Added);
}

void TestOrders::registeredLineCannotBeRemoved()
{
    OrderEditor e = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    e.addLine(QStringLiteral("0004000103002A0"));
    e.addLine(QStringLiteral("0005000103002A0"));
    // The lines are open to change in place, so the flag can be set here without a controller.
    e.lines()[0].registered = true;
    e.order().state = kStateRegistered;
    QVERIFY(e.save());
    QVERIFY(!e.removeLine(0));
    // The refused removal shifted nothing, so index 1 is still door 0005. The row leaves the table
    // with the next save.
    QVERIFY(e.removeLine(1));
    QVERIFY(e.save());
    QCOMPARE(e.lines().size(), 1);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 1);
}

void TestOrders::copyAndPasteSkipsHeldDoorsAndKeepsCopies()
{
    OrderEditor source = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    source.addLine(QStringLiteral("0004000103005A1127.0.0.9"));
    source.addLine(QStringLiteral("0006000105005A1127.0.0.9"));
    // The flag and the zone below have no column in the copied string, so a paste cannot carry
    // them over.
    source.lines()[1].registered = true;
    source.lines()[1].zoneName = QStringLiteral("夜班");
    QVERIFY(source.save());
    QVERIFY(source.copyLines());
    // The copies lie in a table, as 30-character strings, which is why a different editor can
    // paste them. Ordering by rowid yields the first copied line.
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT \"条款\" FROM \"tempitem\" ORDER BY rowid")).toString(),
             QStringLiteral("0004000103005A1127.0.0.9      "));

    OrderEditor target = newOrder(QStringLiteral("000002"), QStringLiteral("0007654321"));
    // Group 01 and port 1 differ from the copied 03 and 5, so an overwritten line would show.
    target.addLine(QStringLiteral("0004000101001A0"));
    QCOMPARE(target.pasteLines(), 1);
    QCOMPARE(target.lines().size(), 2);
    QCOMPARE(target.lines().at(0).group, QStringLiteral("01")); // the held door kept its own line
    const DoorLine& pasted = target.lines().at(1);
    QCOMPARE(pasted.door, QStringLiteral("0006"));
    QCOMPARE(pasted.group, QStringLiteral("05"));
    QCOMPARE(pasted.port, 5);
    QCOMPARE(pasted.ip, QStringLiteral("127.0.0.9"));
    QCOMPARE(pasted.zoneName, QStringLiteral("全天候"));
    QVERIFY(!pasted.registered);
    // The port follows door, controller and group, so it starts at 4 + 4 + 2 = 10.
    QCOMPARE(storedString(pasted).mid(10, 3), QStringLiteral("005"));
    QVERIFY(target.save());
    QCOMPARE(OrderEditor().pasteLines(), 0); // no order: nothing to paste into
}

void TestOrders::blankDoorLinesGoWhenStored()
{
    OrderEditor e = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    e.addLine(QStringLiteral("0004000103002A0"));
    QVERIFY(e.save());
    // One blank door goes under the stored order, one empty door under a number that has no order.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"order_line_items\"(\"分配编号\", \"门编号\") VALUES "
                                              "('00000001', '    '), ('00000009', '')")));
    QVERIFY(e.load(QStringLiteral("00000001")));
    QCOMPARE(e.lines().size(), 2);
    QCOMPARE(e.addLine(QStringLiteral("0005000103002A0")), OrderEditor::AddResult::Added);
    // The loaded lines were 0004 and the blank one; adding 0005 drops the blank, so the count
    // stays at 2.
    QCOMPARE(e.lines().size(), 2);
    QVERIFY(e.save());
    // Doors 0004 and 0005 remain. The row under 00000009 is gone too, so the clearing reaches
    // beyond the order being saved.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 2);
}

void TestOrders::removeOrderTakesItsLinesOrNothing()
{
    OrderEditor kept = newOrder(QStringLiteral("000001"), QStringLiteral("0001234567"));
    kept.addLine(QStringLiteral("0004000103002A0"));
    QVERIFY(kept.save());
    OrderEditor gone = newOrder(QStringLiteral("000002"), QStringLiteral("0007654321"));
    gone.addLine(QStringLiteral("0004000103002A0"));
    gone.addLine(QStringLiteral("0005000103002A0"));
    QVERIFY(gone.save());
    const QString lines = QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE \"分配编号\" = ?");

    // A refused order row keeps its lines too.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER orders_locked BEFORE DELETE ON \"orders\" "
                                              "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    rt::EngineError error;
    // The trigger blocks only the order row. Both lines must still be there afterwards, so lines
    // and order are removed together or not at all.
    QVERIFY(!OrderEditor::removeOrder(gone.order().number, &error));
    QVERIFY(error);
    QCOMPARE(rt::Database::scalar(lines, { gone.order().number }).toInt(), 2);
    QCOMPARE(OrderEditor::orderNumbers().size(), 2);

    QVERIFY(rt::Database::exec(QStringLiteral("DROP TRIGGER orders_locked")));
    QVERIFY(OrderEditor::removeOrder(gone.order().number, &error));
    QCOMPARE(OrderEditor::orderNumbers(), QStringList { kept.order().number });
    QCOMPARE(rt::Database::scalar(lines, { gone.order().number }).toInt(), 0);
    // Both orders hold door 0004, so this shows that the removal goes by order number and not by
    // door.
    QCOMPARE(rt::Database::scalar(lines, { kept.order().number }).toInt(), 1);
}

void TestOrders::cardChoicesInSequenceOrder()
{
    // Moves the first card to the end of the sequence, so that the expected list differs from card
    // number order.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"card\" SET \"序号\" = '000009' WHERE \"序号\" = '000001'")));
    QStringList listed;
    for (const CardChoice& c : cardChoices())
        listed << c.seq + QLatin1Char('=') + c.cardNo;
    QCOMPARE(listed, QStringList({ "000002=0007654321", "000003=3000000000", "000009=0001234567" }));
}

// No widgets are created here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
