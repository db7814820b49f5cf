/*
 * Checks how a controller's card list is decoded and collected in the cardinfo table. The first
 * tests feed fixed hex text to the decoding functions and need no database. The others open an
 * IntakeFolder of their own, hand a CardListTransfer the count first and then the records, and
 * read back the rows it added. Since the folder is a local object, its destructor closes the
 * database even when a check ends the test early.
 */
#include "cards/cardlist.h"
#include "intakefixture.h"

#include <QSqlQuery>
#include <QTest>

using namespace cards;
using intaketest::IntakeFolder;

namespace {
// Reads in rowid order, so the rows appear as they were added, unlike cardInfoRows, which sorts by
// person. The loop bound 11 must match the number of selected columns. The column 门编号 holds the
// controller number here.
QStringList cardinfoRows()
{
    QStringList rows;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"卡编号\", \"有效期\", \"门编号\", \"一门群组\", "
                          "\"二门群组\", \"三门群组\", \"四门群组\", \"五门群组\" FROM \"cardinfo\" ORDER BY rowid"));
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 11; ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}
} // namespace

class TestCardlist : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validity_data();
    void validity();
    void groups_data();
    void groups();
    void records_data();
    void records();
    void entries();
    void transferAppendsRowsWithTheFirstOrder();
    void emptyControllerAddsNothing();
    void listIsInPersonOrder();
};

// The first byte holds the year in its low seven bits and the top bit of the day; the second holds
// the rest of the day in its high nibble and the month in its low one. For 88FC that is year 8,
// day 16 + 15 = 31, month 12.
void TestCardlist::validity_data()
{
    QTest::addColumn<QString>("packed");
    QTest::addColumn<QString>("text");
    QTest::newRow("88FC") << "88FC" << "2008/12/31";
    QTest::newRow("0A95") << "0A95" << "2010/05/09";
    // The year is 127 and is written straight after the 20, hence five digits. Month 15 passes
    // through unchanged too.
    QTest::newRow("FFFF: three-digit year, nothing checked") << "FFFF" << "20127/15/31";
    QTest::newRow("0000") << "0000" << "2000/00/00";
}

void TestCardlist::validity()
{
    QFETCH(QString, packed);
    QFETCH(QString, text);
    QCOMPARE(validityText(packed), text);
}

// A group byte becomes a decimal number of at least two digits, so 63 hex is 99. FF stands for no
// group and gives empty text.
void TestCardlist::groups_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::newRow("00") << "00" << "00";
    QTest::newRow("0F") << "0F" << "15";
    QTest::newRow("FF") << "FF" << "";
    QTest::newRow("63") << "63" << "99";
}

void TestCardlist::groups()
{
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(groupText(hex), text);
}

// A record starts with four hex digits for the person, then 55 and eight digits for the card. The
// group bytes follow, and the packed validity stands just before the last byte. Person and card
// are padded to six and ten decimal digits.
void TestCardlist::records_data()
{
    QTest::addColumn<QString>("infor");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("validity");
    QTest::newRow("user 1, card 1") << "00015500000001000FFFFFFFFFFFFF88FC00" << "000001" << "0000000001" << "00,15,,,"
                                    << "2008/12/31";
    // FFFFFFFF must come out as 4294967295, so the card number has to be read as unsigned.
    QTest::newRow("highest user and card") << "FFFF55FFFFFFFF01020304FFFFFFFF0A9512" << "065535" << "4294967295"
                                           << "01,02,03,04," << "2010/05/09";
    // The fields are found by position, so the leading blanks would shift every one of them if
    // they were not removed first. Card 1234 hex is 4660.
    QTest::newRow("trimmed first") << "  00025500001234FFFFFFFFFFFFFFFF88FC00 " << "000002" << "0000004660" << ",,,,"
                                   << "2008/12/31";
}

void TestCardlist::records()
{
    QFETCH(QString, infor);
    QFETCH(QString, user);
    QFETCH(QString, card);
    QFETCH(QString, groups);
    QFETCH(QString, validity);
    const std::optional<CardListRecord> rec = decodeCardListRecord(infor);
    // Decoding returns an optional; a failed check leaves the test here, before rec is
    // dereferenced.
    QVERIFY(rec);
    QCOMPARE(rec->userNumber, user);
    QCOMPARE(rec->cardNumber, card);
    QCOMPARE(QStringList(std::begin(rec->groups), std::end(rec->groups)).join(QLatin1Char(',')), groups);
    QCOMPARE(rec->validity, validity);
}

void TestCardlist::entries()
{
    // The entry shows the controller number twice, padded and plain, and controllerOfEntry must
    // get the padded form back from it.
    QCOMPARE(controllerEntry(QStringLiteral("0012")), QStringLiteral("  0012      12#控制器"));
    QCOMPARE(controllerOfEntry(QStringLiteral("  0012      12#控制器")), QStringLiteral("0012"));
    QCOMPARE(automationByte(QStringLiteral("&HC")), 12);
    QCOMPARE(automationByte(QStringLiteral("&HFE")), 254);
    IntakeFolder f;
    QVERIFY(f.open());
    // Rows 2 and 3 belong to controller 0000 and row 49 to 0012, as (49 - 1) / 4 = 12. Two doors
    // of one controller give a single entry.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 1 WHERE rowid IN (2, 3, 49)")));
    QCOMPARE(controllerEntriesInUse(), QStringList({ controllerEntry(QStringLiteral("0000")), controllerEntry(QStringLiteral("0012")) }));
}

// Two orders exist for person 000001, and the name must come from the first. Clearing is tested
// with a leftover row, so that there is something to remove.
void TestCardlist::transferAppendsRowsWithTheFirstOrder()
{
    IntakeFolder f;
    QVERIFY(f.open());
    for (const char* name : { "張三", "張三二" })
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"orders\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"卡编号\") "
                                                  "VALUES ('000001', ?, 'A1', '1')"),
                                   { QString::fromUtf8(name) }));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"cardinfo\"(\"用户编号\") VALUES ('999999')")));
    QVERIFY(clearCardInfo());
    QCOMPARE(rt::Database::liveCount(QStringLiteral("cardinfo")), 0);

    CardListTransfer t(QStringLiteral("0012"));
    // The first item taken is the number of records; the array is then one larger than that
    // number.
    QCOMPARE(t.take(QStringLiteral("0002")), CardListTransfer::Item::Count);
    QCOMPARE(t.gInforNumbers, 2);
    QCOMPARE(t.gaCardInfor.size(), 3);
    rt::EngineError err;
    QCOMPARE(t.take(QStringLiteral("00015500000001000FFFFFFFFFFFFF88FC00"), &err), CardListTransfer::Item::Record);
    // Person 000009 has no order. The row is added nevertheless, with name and staff number left
    // empty.
    QCOMPARE(t.take(QStringLiteral("00095500000002FFFFFFFFFFFFFFFF88FC00")), CardListTransfer::Item::Record);
    QCOMPARE(t.gCardInfoNo, 4);
    QCOMPARE(cardinfoRows(), QStringList({ QStringLiteral("000001|張三|A1|0000000001|2008/12/31|0012|00|15|||"),
                                           QStringLiteral("000009|||0000000002|2008/12/31|0012|||||") }));
}

// A count of zero is reported as Empty rather than Count, and the array keeps its single element.
void TestCardlist::emptyControllerAddsNothing()
{
    IntakeFolder f;
    QVERIFY(f.open());
    CardListTransfer t(QStringLiteral("0001"));
    QCOMPARE(t.take(QStringLiteral("0000")), CardListTransfer::Item::Empty);
    QCOMPARE(t.gInforNumbers, 0);
    QCOMPARE(t.gaCardInfor.size(), 1);
    QVERIFY(cardinfoRows().isEmpty());
}

// The records arrive as person 9, person 1, person 9, so sorting by person has to move the second
// one to the front.
void TestCardlist::listIsInPersonOrder()
{
    IntakeFolder f;
    QVERIFY(f.open());
    // Two controllers' lists: one person's cards stay in the order they were collected.
    for (const auto& [controller, record] : { std::pair { "0012", "00095500000002FFFFFFFFFFFFFFFF88FC00" },
             std::pair { "0012", "00015500000001000FFFFFFFFFFFFF88FC00" },
             std::pair { "0003", "00095500000003FFFFFFFFFFFFFFFF88FC00" } }) {
        CardListTransfer t { QString::fromLatin1(controller) };
        QCOMPARE(t.take(QStringLiteral("0001")), CardListTransfer::Item::Count);
        QCOMPARE(t.take(QLatin1String(record)), CardListTransfer::Item::Record);
    }
    // Replaces the last collected card by a row added later. It must still be listed after card
    // 0000000002 of the same person.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM \"cardinfo\" WHERE \"卡编号\" = '0000000003'")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"cardinfo\"(\"用户编号\", \"卡编号\", \"门编号\") "
                                              "VALUES ('000009', '0000000004', '0003')")));
    QStringList shown;
    for (const QVariantList& row : cardInfoRows()) {
        QCOMPARE(row.size(), cardInfoColumns().size());
        shown << row.at(0).toString() + QLatin1Char('|') + row.at(3).toString() + QLatin1Char('|')
                + row.at(5).toString();
    }
    QCOMPARE(shown,
        QStringList({ QStringLiteral("000001|0000000001|0012"), QStringLiteral("000009|0000000002|0012"),
            QStringLiteral("000009|0000000004|0003") }));
    QCOMPARE(cardInfoColumns().first(), QStringLiteral("用户编号"));
    QCOMPARE(cardInfoColumns().at(4), QStringLiteral("有效期"));
}

QTEST_MAIN(TestCardlist)
#include "tst_cardlist.moc"
