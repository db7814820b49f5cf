/*
 * Checks how operators are stored, how their passwords are verified and what their level lets them
 * do. Passwords come in two stored forms, a salted hash and an older scramble; the tests follow a
 * scrambled value through a successful login, which replaces it with a hash. Other tests insert
 * and change employee rows directly to show which rules the database itself enforces. Every test
 * function starts with a fresh database, so operator numbers begin at 0001 and the expected
 * numbers depend on the order of inserts within one function.
 */
#include "platform/runtime/profile.h"
#include "shell/operators.h"
#include "tests/shell/peoplefixture.h"

#include <QtTest>

namespace {

// The older scramble written out by its rule, apart from the code under test.
QByteArray scrambleByRule(const QByteArray& password, const QByteArray& key)
{
    // The order matters: trimming comes before the cut to eight bytes, and short passwords are
    // filled with blanks, so the result is eight bytes long. The key must have at least eight
    // bytes, because each position is read from it.
    QByteArray pw = password.trimmed().left(8).leftJustified(8, ' ');
    QByteArray out;
    // Each byte is 255 minus the XOR of key and password byte. With 'A' (65) in the key and 'a'
    // (97) in the password the XOR is 32 and the result 223.
    for (int i = 0; i < 8; ++i)
        out.append(char(255 - (quint8(key.at(i)) ^ quint8(pw.at(i)))));
    return out;
}

// Returns the number the database gave the new operator, or an empty string when the insert was
// refused. The password is stored exactly as passed, without hashing, so a test can plant an old
// or blank value; a byte array and a string reach the database as different types.
QString addOperator(const QString& name, const QString& levelText, const QVariant& password = QStringLiteral(""))
{
    rt::EngineError e;
    if (!exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\", \"操作密码\") VALUES (?, ?, ?)"),
            { name, shell::levelCodeOf(levelText), password }, &e))
        return QString();
    // The insert names no number, so the key's default sets it and it has to be read back from the
    // newest row.
    return column(QStringLiteral("SELECT \"职员编号\" FROM employee ORDER BY rowid DESC LIMIT 1")).value(0);
}

// Hands back the variant unconverted, so callers can examine the stored value in its own type.
QVariant storedPassword(const QString& id)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"操作密码\" FROM employee WHERE \"职员编号\" = ?"), { id });
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    }
    // Dropping the database here, not in the next init, matters because make_unique would build
    // the new one before the assignment destroyed the old one.
    void cleanup() { m_db.reset(); }

    void legacyScrambleFollowsItsRule_data();
    void legacyScrambleFollowsItsRule();
    void storedPasswordIsAHashNeverTheClearOrTheScramble();
    void legacyValueLogsInAndIsUpgraded();
    void scrambleKeyIsASetting();
    void blankStoredValueNeverMatches();
    void firstOperatorGetsTheFirstLevel();
    void databaseRulesOnOperators();
    void listsTheDialogsOffer();
    void accessRights();

private:
    std::unique_ptr<PeopleDatabase> m_db;
};

void TestOperators::legacyScrambleFollowsItsRule_data()
{
    QTest::addColumn<QString>("typed");
    // The expected password is written already trimmed and cut, so these rows state the rule
    // themselves. For example, nine typed digits must give the scramble of the first eight.
    QTest::addColumn<QByteArray>("asScrambled"); // the password whose scramble it must equal
    QTest::newRow("plain") << "abc123" << QByteArray("abc123");
    QTest::newRow("blanks around") << "  abc123 " << QByteArray("abc123");
    QTest::newRow("eight bytes") << "12345678" << QByteArray("12345678");
    QTest::newRow("longer is cut") << "123456789" << QByteArray("12345678");
    QTest::newRow("empty") << "" << QByteArray("");
}

void TestOperators::legacyScrambleFollowsItsRule()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, asScrambled);
    const QByteArray key(shell::kDefaultScrambleKey);
    QCOMPARE(key.size(), 8);
    const QByteArray s = shell::legacyScramble(typed, key);
    QCOMPARE(s, scrambleByRule(asScrambled, key));
    // ASCII password and key: every byte is 128 or more, never a blank.
    for (char c : s)
        QVERIFY(quint8(c) >= 128);
}

void TestOperators::storedPasswordIsAHashNeverTheClearOrTheScramble()
{
    const QString id = addOperator(QStringLiteral("王小明"), shell::kLevelSecond);
    QVERIFY(!id.isEmpty());
    // The blanks around the password are dropped before hashing, which is why the checks further
    // down succeed without them.
    QVERIFY(shell::storeOperatorPassword(id, QStringLiteral(" s3cret ")));
    const QVariant stored = storedPassword(id);
    QVERIFY(shell::isPasswordHash(stored));
    QVERIFY(!stored.toString().contains(QLatin1String("s3cret")));
    QVERIFY(stored.toByteArray() != shell::legacyScramble(QStringLiteral("s3cret"), shell::scrambleKey()));
    // Converting the stored text to a byte array gives UTF-8, where each scramble byte of 128 or
    // more would take two bytes. The Latin-1 form keeps one byte per character, so this also finds
    // a scramble embedded in longer text.
    QVERIFY(
        !stored.toString().toLatin1().contains(shell::legacyScramble(QStringLiteral("s3cret"), shell::scrambleKey())));
    // Salted: the same password hashes differently for another operator.
    const QString other = addOperator(QStringLiteral("李四"), shell::kLevelThird);
    QVERIFY(shell::storeOperatorPassword(other, QStringLiteral("s3cret")));
    QVERIFY(storedPassword(other) != stored);

    QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("s3cret")));
    QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("  s3cret")));
    QVERIFY(!shell::checkOperatorPassword(id, QStringLiteral("s3cre")));
    QVERIFY(!shell::checkOperatorPassword(id, QString()));
    // An unknown operator number is refused both when checking and when storing; storing must
    // report failure when there is no row to update.
    QVERIFY(!shell::checkOperatorPassword(QStringLiteral("9999"), QStringLiteral("s3cret")));
    QVERIFY(!shell::storeOperatorPassword(QStringLiteral("9999"), QStringLiteral("x")));
}

void TestOperators::legacyValueLogsInAndIsUpgraded()
{
    // The key has to be the one in force during the check, otherwise the right password would fail
    // too. No setting is written here, so that is the default.
    const QByteArray legacy = scrambleByRule("pass1", QByteArray("MJ3K8Q2W"));
    // As an older database holds it: the raw bytes, or those bytes read as text.
    const QString asBlob = addOperator(QStringLiteral("甲"), shell::kLevelFirst, legacy);
    // The text form carries two extra blanks, making ten characters for an eight-byte scramble.
    // The comparison must ignore them.
    const QString asText = addOperator(QStringLiteral("乙"), shell::kLevelFirst, QString::fromLatin1(legacy + "  "));
    for (const QString& id : { asBlob, asText }) {
        // The order of the checks is the point. A wrong password must leave the old value in
        // place, the right one replaces it with a hash, and the repeated checks then run against
        // that hash.
        QVERIFY(!shell::checkOperatorPassword(id, QStringLiteral("pass2")));
        QVERIFY(!shell::isPasswordHash(storedPassword(id)));
        QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("pass1")));
        QVERIFY(shell::isPasswordHash(storedPassword(id)));
        QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("pass1")));
        QVERIFY(!shell::checkOperatorPassword(id, QStringLiteral("pass2")));
    }
}

void TestOperators::scrambleKeyIsASetting()
{
    QCOMPARE(shell::scrambleKey(), QByteArray(shell::kDefaultScrambleKey));
    // The key is read again after the setting changes, within the same process, so it must not be
    // remembered from the first call.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("MiMaKey"), QStringLiteral("ZXCVBNM1")));
    QCOMPARE(shell::scrambleKey(), QByteArray("ZXCVBNM1"));
    // The four-byte password is padded to eight before scrambling, and it is accepted only if the
    // check uses the new key.
    const QString id = addOperator(QStringLiteral("丙"), shell::kLevelThird, scrambleByRule("9876", "ZXCVBNM1"));
    QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("9876")));
}

void TestOperators::blankStoredValueNeverMatches()
{
    // Eight blanks stand for an operator without a password. Typed blanks trim to nothing, so a
    // plain comparison of trimmed values would let them match; the check must refuse before
    // comparing.
    const QString id = addOperator(QStringLiteral("丁"), shell::kLevelThird, QStringLiteral("        "));
    for (const QString& typed : { QString(), QStringLiteral(" "), QStringLiteral("        "), QStringLiteral("a") })
        QVERIFY(!shell::checkOperatorPassword(id, typed));
    // A null stored value with nothing typed gives no match either, tested here on the matching
    // function without a row.
    QCOMPARE(shell::matchStoredPassword(QVariant(), QString()), shell::PasswordMatch::None);
}

void TestOperators::firstOperatorGetsTheFirstLevel()
{
    QVERIFY(!shell::hasOperators());
    // A password of blanks counts as none: the call returns an empty number and stores nothing, so
    // the program still sees itself as having no operators.
    QVERIFY(shell::addFirstOperator(QStringLiteral("管理員"), QStringLiteral("   ")).isEmpty());
    QVERIFY(!shell::hasOperators());
    const QString id = shell::addFirstOperator(QStringLiteral("管理員"), QStringLiteral("admin1"));
    // The refused attempt used up no number, so the first stored operator is 0001.
    QCOMPARE(id, QStringLiteral("0001"));
    QVERIFY(shell::hasOperators());
    shell::OperatorInfo info;
    QVERIFY(shell::findOperator(id, &info));
    QCOMPARE(info.name, QStringLiteral("管理員"));
    QCOMPARE(info.levelText, shell::kLevelFirst);
    QVERIFY(shell::isFirstLevelOperator(id));
    QVERIFY(shell::isPasswordHash(storedPassword(id)));
    QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("admin1")));
}

void TestOperators::databaseRulesOnOperators()
{
    // The levels come with the database, the new operator's default first.
    QCOMPARE(column(QStringLiteral("SELECT \"描述\" FROM user_level ORDER BY \"操作权限\"")),
        QStringList({ shell::kLevelThird, shell::kLevelSecond, shell::kLevelFirst }));

    rt::EngineError e;
    // The level is checked by a trigger, both when it is left out and when its code is not in
    // user_level. The blank name breaks a field rule instead, and that error also names the field.
    QVERIFY(!exec(QStringLiteral("INSERT INTO employee(\"职员姓名\") VALUES ('無權限')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(!exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\") VALUES ('x', '9')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(!exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\") VALUES ('  ', '1')"), {}, &e));
    QCOMPARE(e.number, int(rt::ERR_FIELD_RULE));
    QCOMPARE(e.field, QStringLiteral("职员姓名"));

    const QString a = addOperator(QStringLiteral("發卡員"), shell::kLevelSecond);
    const QString b = addOperator(QStringLiteral("閒人"), shell::kLevelSecond);
    // The three refused inserts above left no gap, so these two operators get the first two
    // numbers.
    QCOMPARE(QStringList({ a, b }), QStringList({ "0001", "0002" }));
    // This tries to give the second operator the number of the first, which the unique key
    // refuses.
    QVERIFY(!exec(QStringLiteral("UPDATE employee SET \"职员编号\" = ? WHERE \"职员编号\" = ?"), { a, b }, &e));
    QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
    QCOMPARE(e.field, QStringLiteral("职员编号"));

    // An operator named in an order has issued a card and cannot be deleted.
    QVERIFY(exec(QStringLiteral("INSERT INTO orders(\"用户编号\", \"职员姓名\") VALUES ('000001', '發卡員')")));
    // The order refers to the operator by name, not by number. The second operator appears in no
    // order and can be deleted.
    QVERIFY(!exec(QStringLiteral("DELETE FROM employee WHERE \"职员编号\" = ?"), { a }, &e));
    QCOMPARE(e.number, int(rt::ERR_TRIGGER));
    QVERIFY(exec(QStringLiteral("DELETE FROM employee WHERE \"职员编号\" = ?"), { b }, &e));
    QCOMPARE(column(QStringLiteral("SELECT \"职员编号\" FROM employee")), QStringList { a });
}

void TestOperators::listsTheDialogsOffer()
{
    // Flattens each entry to "text=code" so that one comparison covers the order, the text and the
    // code.
    auto texts = [](const QList<shell::NamedCode>& list) {
        QStringList out;
        for (const shell::NamedCode& c : list)
            out << c.text + QLatin1Char('=') + c.code;
        return out;
    };
    // A higher code means more rights: the third level has code 1 and the first level has code 3.
    QCOMPARE(texts(shell::operatorLevels()),
        QStringList({ shell::kLevelThird + QStringLiteral("=1"), shell::kLevelSecond + QStringLiteral("=2"),
            shell::kLevelFirst + QStringLiteral("=3") }));

    QVERIFY(shell::operatorChoices().isEmpty());
    const QString b = addOperator(QStringLiteral("B"), shell::kLevelThird, QStringLiteral("kept"));
    const QString a2 = addOperator(QStringLiteral("A"), shell::kLevelSecond);
    const QString a1 = addOperator(QStringLiteral("A"), shell::kLevelFirst);
    // The two operators named A now have numbers 0009 and 0003 in stored order, while the list
    // must show 0003 first. Without this step, insertion order would hide a missing second sort
    // key.
    QVERIFY(exec(QStringLiteral("UPDATE employee SET \"职员编号\" = '0009' WHERE \"职员编号\" = ?"), { a2 }));
    // By name, then by number, whatever the stored order.
    QCOMPARE(texts(shell::operatorChoices()), QStringList({ "A=" + a1, "A=0009", "B=" + b }));

    QString name = QStringLiteral("untouched");
    QVariant stored = QStringLiteral("untouched");
    QVERIFY(shell::storedOperatorPassword(b, &name, &stored));
    QCOMPARE(name, QStringLiteral("B"));
    QCOMPARE(stored.toString(), QStringLiteral("kept"));
    // The successful call changed the name, so the marker is set again to show that a failed
    // lookup leaves it alone, for an empty number as well as an unknown one.
    name = QStringLiteral("untouched");
    for (const QString& id : { QString(), QStringLiteral("9999") }) {
        QVERIFY(!shell::storedOperatorPassword(id, &name, &stored));
        QCOMPARE(name, QStringLiteral("untouched"));
    }
}

void TestOperators::accessRights()
{
    const QString first = addOperator(QStringLiteral("一"), shell::kLevelFirst);
    const QString second = addOperator(QStringLiteral("二"), shell::kLevelSecond);
    const QString third = addOperator(QStringLiteral("三"), shell::kLevelThird);
    const QString c1 = shell::levelCodeOf(shell::kLevelFirst);
    const QString c2 = shell::levelCodeOf(shell::kLevelSecond);
    const QString c3 = shell::levelCodeOf(shell::kLevelThird);

    // The arguments are the acting operator, the operator being edited, the present level code and
    // the wanted one. The first level may change others in either direction and may lower itself.
    QVERIFY(shell::mayChangeLevel(first, second, c2, c3));
    QVERIFY(shell::mayChangeLevel(first, third, c3, c1));
    QVERIFY(shell::mayChangeLevel(first, first, c1, c2)); // lowering oneself
    QVERIFY(!shell::mayChangeLevel(second, third, c3, c2));
    QVERIFY(!shell::mayChangeLevel(second, second, c2, c1)); // raising oneself
    QVERIFY(!shell::mayChangeLevel(QString(), third, c3, c1));
    // Saving an operator with the level unchanged must not need first-level rights, or the second
    // level could not save other edits.
    QVERIFY(shell::mayChangeLevel(second, third, c3, c3)); // no change is no change of level

    QVERIFY(shell::mayDeleteOperator(first, second));
    // Deleting also takes the first level, but not even that allows removing oneself. An empty
    // acting number, meaning nobody is logged in, has no rights.
    QVERIFY(!shell::mayDeleteOperator(first, first));
    QVERIFY(!shell::mayDeleteOperator(second, third));
    QVERIFY(!shell::mayDeleteOperator(QString(), third));
}

QTEST_GUILESS_MAIN(TestOperators)
#include "tst_operators.moc"
