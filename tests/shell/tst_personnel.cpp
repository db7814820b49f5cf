/*
 * Checks the rules for persons: what a job number may contain, what the database refuses, and how
 * a person's data is copied to the orders that refer to it. Most tests insert rows with plain SQL,
 * call one shell function and compare whole rows joined into strings. Numbers left out of an
 * insert come from the key's default, so later statements rely on the first person being 000001
 * and the second 000002.
 */
#include "shell/personnel.h"
#include "tests/shell/peoplefixture.h"

#include <QtTest>

class TestPersonnel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jobNumberRule_data();
    void jobNumberRule();
    void birthMonth();
    void saveCopiesIntoThatPersonsOrdersOnly();
    void databaseRulesOnPersons();
    void choicesAreInNumberOrder();
    void addPersonStoresOneRowOrNone();
};

void TestPersonnel::jobNumberRule_data()
{
    QTest::addColumn<QString>("jobNumber");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters and digits") << "A00001" << true;
    QTest::newRow("mixed case") << "aBc9Z0" << true;
    QTest::newRow("blanks around ignored") << "  A1  " << true;
    // A job number is optional, so nothing or only blanks passes.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("only blanks") << "   " << true;
    QTest::newRow("blank inside") << "A 1" << false;
    QTest::newRow("hyphen") << "A-1" << false;
    // This and the next two rows are letters in Unicode but not in ASCII. A general letter test
    // such as QChar::isLetter would accept them, so the rule must compare against A to Z, a to z
    // and 0 to 9.
    QTest::newRow("double-byte letter") << "Ａ1" << false;
    QTest::newRow("chinese") << "工1" << false;
    QTest::newRow("accented") << "é1" << false;
}

void TestPersonnel::jobNumberRule()
{
    QFETCH(QString, jobNumber);
    QFETCH(bool, valid);
    QCOMPARE(shell::isValidJobNumber(jobNumber), valid);
}

void TestPersonnel::birthMonth()
{
    // The month has two digits, so March gives "03"; an invalid date gives an empty string, not
    // "00".
    QCOMPARE(shell::birthMonth(QDate(1990, 3, 15)), QStringLiteral("03"));
    QCOMPARE(shell::birthMonth(QDate(1990, 12, 1)), QStringLiteral("12"));
    QCOMPARE(shell::birthMonth(QDate()), QString());
}

void TestPersonnel::saveCopiesIntoThatPersonsOrdersOnly()
{
    PeopleDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(exec(QStringLiteral(
        "INSERT INTO customer(\"用户姓名\", \"用户工号\", \"部门名称\", \"职务\", \"照片目录\") "
        "VALUES ('張三', 'A1', '舊部門', '舊職', '/old.jpg'), ('李四', 'B2', '財務', '會計', '/b.jpg')")));
    const QString insertOrder = QStringLiteral(
        "INSERT INTO orders(\"用户编号\", \"用户姓名\", \"用户工号\", \"部门名称\", \"职务\", \"备注\", \"状态\") "
        "VALUES (?, 'old', 'old', 'old', 'old', 'old', ?)");
    // One order per state shows that the copy reaches all of the person's orders, whatever their
    // state, and leaves the state itself as it is.
    for (const QString& state : { QStringLiteral("註冊"), QStringLiteral("註銷"), QStringLiteral("掛失") })
        QVERIFY(exec(insertOrder, { QStringLiteral("000001"), state }));
    QVERIFY(exec(insertOrder, { QStringLiteral("000002"), QStringLiteral("") }));
    // The trailing blank makes this a different key. The copy must compare exactly, so this row
    // has to keep its old values.
    QVERIFY(exec(insertOrder, { QStringLiteral("000001 "), QStringLiteral("") })); // not exactly the person's number

    // The person is changed first because the copy receives just a number and takes the values
    // from the stored row.
    QVERIFY(
        exec(QStringLiteral("UPDATE customer SET \"用户姓名\" = '張三豐', \"用户工号\" = 'Z9', \"部门名称\" = '研發', "
                            "\"职务\" = '經理', \"照片目录\" = '/new.jpg' WHERE \"用户编号\" = '000001'")));
    QVERIFY(shell::copyPersonToOrders(QStringLiteral("000001")));
    const QString sql = QStringLiteral(
        "SELECT \"用户编号\" || '|' || \"用户姓名\" || '|' || \"用户工号\" || '|' || \"部门名称\" || '|' "
        "|| \"职务\" || '|' || \"备注\" || '|' || \"状态\" FROM orders ORDER BY rowid");
    // The photo path ends up in the orders' 备注 column, which is why /new.jpg appears there in
    // place of the old note.
    QCOMPARE(column(sql),
        QStringList({ "000001|張三豐|Z9|研發|經理|/new.jpg|註冊", "000001|張三豐|Z9|研發|經理|/new.jpg|註銷",
            "000001|張三豐|Z9|研發|經理|/new.jpg|掛失", "000002|old|old|old|old|old|",
            "000001 |old|old|old|old|old|" }));
    // A person without orders saves as usual; an unknown person is an error.
    QVERIFY(exec(QStringLiteral("DELETE FROM orders WHERE \"用户编号\" = '000002'")));
    QVERIFY(shell::copyPersonToOrders(QStringLiteral("000002")));
    QVERIFY(!shell::copyPersonToOrders(QStringLiteral("000099")));
}

void TestPersonnel::databaseRulesOnPersons()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    rt::EngineError e;
    // Without department and shift (the import, the card desk) a person is accepted.
    QVERIFY(exec(QStringLiteral("INSERT INTO customer(\"用户姓名\") VALUES ('甲')"), {}, &e));
    // In SQL a null makes the whole joined string null, so finding the number at its start also
    // proves that the creation date was filled in.
    QCOMPARE(column(QStringLiteral("SELECT \"用户编号\" || \"建档日期\" FROM customer")).value(0).left(6),
        QStringLiteral("000001"));
    QVERIFY(!exec(QStringLiteral("INSERT INTO customer(\"用户姓名\") VALUES ('  ')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_FIELD_RULE));
    QCOMPARE(e.field, QStringLiteral("用户姓名"));
    // The name is valid here, so the repeated number is the one rule broken and the error must
    // name the key field.
    QVERIFY(!exec(QStringLiteral("INSERT INTO customer(\"用户编号\", \"用户姓名\") VALUES ('000001', '乙')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
    QCOMPARE(e.field, QStringLiteral("用户编号"));
    // A department or shift that does not exist is refused by the insert check.
    QVERIFY(!exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"部门编号\") VALUES ('丙', '7_')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(!exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"班别\") VALUES ('丙', 'A1')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(exec(QStringLiteral(
        "INSERT INTO department(\"部门编号\", \"上级编号\", \"部门名称\") VALUES ('7_', '0_', '廠務')")));
    // The shift is stored with two trailing blanks, and the person below uses exactly the same
    // four characters.
    QVERIFY(exec(QStringLiteral("INSERT INTO planwork(\"班别\", \"班别说明\") VALUES ('A1  ', '早班')")));
    // The refused inserts took no number, so this person becomes 000002, the one deleted at the
    // end.
    QVERIFY(
        exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"部门编号\", \"班别\") VALUES ('丙', '7_', 'A1  ')"),
            {}, &e));
    // A person with card records cannot be deleted.
    QVERIFY(exec(QStringLiteral("INSERT INTO orders(\"用户编号\") VALUES ('000001')")));
    // The order inserted just before blocks the deletion through a trigger. The other person has
    // no orders and can go, leaving one live row.
    QVERIFY(!exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000001'"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000002'"), {}, &e));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("customer")), qint64(1));
}

void TestPersonnel::choicesAreInNumberOrder()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    QVERIFY(shell::personChoices().isEmpty());
    // The higher number is inserted first, so insertion order would give the wrong list. The
    // blanks in the name and job number must come back untrimmed.
    QVERIFY(exec(QStringLiteral("INSERT INTO customer(\"用户编号\", \"用户姓名\", \"用户工号\") "
                                "VALUES ('000007', '乙 ', 'B2'), ('000003', '甲', ' A1')")));
    QStringList listed;
    for (const shell::PersonChoice& p : shell::personChoices())
        listed << p.userId + QLatin1Char('|') + p.jobNumber + QLatin1Char('|') + p.name;
    QCOMPARE(listed, QStringList({ "000003| A1|甲", "000007|B2|乙 " }));
}

void TestPersonnel::addPersonStoresOneRowOrNone()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    // No number is set, so the database assigns 000001. The name has blanks on both sides and is
    // expected back without them, unlike the raw inserts above.
    shell::NewPerson p;
    p.name = QStringLiteral(" 張三 ");
    p.male = false;
    p.birth = QDate(1990, 3, 15);
    p.phone = QStringLiteral("0800");
    p.inUse = true;
    // The length is passed explicitly, so the array holds exactly these four bytes and the query
    // below reports 4.
    p.photo = QByteArray("\x89PNG", 4);
    QVERIFY(shell::addPerson(p));
    // The birth date and the photo may be null and are wrapped so that they show as text. The
    // remaining columns must hold at least an empty string, or the joined row would be null.
    const QString row = QStringLiteral(
        "SELECT \"用户编号\" || '|' || \"用户姓名\" || '|' || \"性别\" || '|' || coalesce(\"出生日期\", 'null') || '|' "
        "|| \"籍贯\" || '|' || \"联络电话\" || '|' || \"使用标记\" || '|' || coalesce(length(\"照片\"), 'null') "
        "FROM customer ORDER BY rowid");
    QCOMPARE(column(row), QStringList { "000001|張三|0|1990-03-15||0800|1|4" });

    shell::NewPerson bare;
    bare.userId = QStringLiteral("000009");
    bare.name = QStringLiteral("李四");
    QVERIFY(shell::addPerson(bare));
    // Shows what an almost empty person is stored as: sex 1, no birth date, empty phone, not in
    // use and no photo. The given number is kept.
    QCOMPARE(column(row).value(1), QStringLiteral("000009|李四|1|null|||0|null"));

    rt::EngineError e;
    QVERIFY(!shell::addPerson(bare, &e));
    QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
    // The number is cleared so that the repeated key cannot cause the refusal; the blank name is
    // then the one rule left to break.
    bare.userId.clear();
    bare.name = QStringLiteral("  ");
    QVERIFY(!shell::addPerson(bare, &e));
    QCOMPARE(e.number, int(rt::ERR_FIELD_RULE));
    QCOMPARE(e.field, QStringLiteral("用户姓名"));
    // Both refused calls stored nothing, so just the two accepted persons remain.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("customer")), qint64(2));
}

QTEST_GUILESS_MAIN(TestPersonnel)
#include "tst_personnel.moc"
