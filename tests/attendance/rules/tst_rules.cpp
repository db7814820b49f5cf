/*
 * Tests the checks on grace and limit minutes, and the trip of a whole set of rules through the
 * profile file. ruleMode and rulesRefusal are tried on plain values. The file tests first make a
 * TempProgramFolder, then read with readRules and compare fields or the rulesValues list, which
 * holds eight texts in the order of the keys lcValue1 to lcValue8.
 */
#include "attendance/rules/rules.h"
#include "platform/runtime/profile.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTest>

using namespace attendance::rules;

class TstRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modes_data();
    void modes();
    void refusals_data();
    void refusals();
    void missingSection();
    void readWidths();
    void writesEveryKeyInOrder();
};

// A limit above zero counts 1 and a grace above zero counts 2, so both together give 3.
void TstRules::modes_data()
{
    QTest::addColumn<int>("grace");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("mode");
    QTest::newRow("neither") << 0 << 0 << "0";
    QTest::newRow("limit only") << 0 << 60 << "1";
    QTest::newRow("grace only") << 15 << 0 << "2";
    QTest::newRow("both") << 5 << 30 << "3";
}

void TstRules::modes()
{
    QFETCH(int, grace);
    QFETCH(int, limit);
    QFETCH(QString, mode);
    QCOMPARE(ruleMode(grace, limit), mode);
}

// A grace must be less than its limit, but only if a limit is set: 10 against 10 is refused, 15
// against 0 is not. Late is checked before early and one message is returned at a time; an empty
// text means accepted.
void TstRules::refusals_data()
{
    QTest::addColumn<QList<int>>("minutes"); // late grace, early grace, late limit, early limit
    QTest::addColumn<QString>("refusal");
    const QString late = QStringLiteral("遲到的計算方式不合理﹐請重新設置﹗");
    const QString early = QStringLiteral("早退的計算方式不合理﹐請重新設置﹗");
    QTest::newRow("late equal") << QList<int> { 10, 0, 10, 0 } << late;
    QTest::newRow("late above") << QList<int> { 11, 0, 10, 0 } << late;
    QTest::newRow("late grace only") << QList<int> { 15, 0, 0, 0 } << QString();
    QTest::newRow("late below") << QList<int> { 9, 0, 10, 0 } << QString();
    QTest::newRow("early equal") << QList<int> { 0, 20, 0, 20 } << early;
    QTest::newRow("both wrong: late first") << QList<int> { 10, 20, 10, 20 } << late;
    QTest::newRow("late mended: early next") << QList<int> { 5, 20, 10, 20 } << early;
}

void TstRules::refusals()
{
    QFETCH(QList<int>, minutes);
    QFETCH(QString, refusal);
    AttendanceRules r;
    r.lateGrace = minutes.at(0);
    r.earlyGrace = minutes.at(1);
    r.lateLimit = minutes.at(2);
    r.earlyLimit = minutes.at(3);
    QCOMPARE(rulesRefusal(r), refusal);
}

void TstRules::missingSection()
{
    testsupport::TempProgramFolder folder;
    const AttendanceRules r = readRules();
    QCOMPARE(r.lateGrace, 0);
    QCOMPARE(r.lateLimit, 0);
    QCOMPARE(r.snackHour, 0);
    QCOMPARE(r.snackMinute, 0);
    QCOMPARE(r.roundUnit, 1); // a divisor of the review: never 0
    QCOMPARE(rulesValues(r), (QStringList { "0", "0", "0", "0", "0", "0", "1", "0000" }));
}

// Values are cut to a fixed width before they become numbers: 1234 is read as 123, and a rounding
// unit of 150 as 15. The time is split into two digits each for hour and minute.
void TstRules::readWidths()
{
    testsupport::TempProgramFolder folder;
    rt::iniWrite(QStringLiteral("CHECKING-IN"), QStringLiteral("LCVALUE1"), QStringLiteral("1234"));
    rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue3"), QStringLiteral("005"));
    rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue7"), QStringLiteral("150"));
    rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("0730"));
    const AttendanceRules r = readRules();
    QCOMPARE(r.lateGrace, 123);
    QCOMPARE(r.lateLimit, 5);
    QCOMPARE(r.roundUnit, 15);
    QCOMPARE(r.snackHour, 7);
    QCOMPARE(r.snackMinute, 30);
    QCOMPARE(rulesValues(r).at(2), QStringLiteral("5"));
    QCOMPARE(rulesValues(r).at(7), QStringLiteral("0730"));
}

// The keys hold both graces first, then both limits, late before early in each pair. lcValue5 and
// lcValue6 are worked out, not set here: late has 5 and 30, so mode 3; early has 0 and 60, so mode
// 1.
void TstRules::writesEveryKeyInOrder()
{
    testsupport::TempProgramFolder folder;
    AttendanceRules r;
    r.lateGrace = 5;
    r.lateLimit = 30;
    r.earlyGrace = 0;
    r.earlyLimit = 60;
    r.roundUnit = 30;
    r.snackHour = 22;
    r.snackMinute = 30;
    QVERIFY(writeRules(r));
    QFile file(rt::iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // Either line ending is accepted.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    QCOMPARE(lines,
        (QStringList { "[Checking-in]", "lcValue1=5", "lcValue2=0", "lcValue3=30", "lcValue4=60", "lcValue5=3",
            "lcValue6=1", "lcValue7=30", "lcValue8=2230" }));
    const AttendanceRules back = readRules();
    QCOMPARE(rulesValues(back), rulesValues(r));
}

QTEST_GUILESS_MAIN(TstRules)
#include "tst_rules.moc"
