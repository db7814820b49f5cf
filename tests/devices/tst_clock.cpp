/*
 * Runs the clock-setting routine against simulated controllers and checks the clock text they use.
 * That text is seven hexadecimal bytes: year less 2000, month, day, weekday from 1 for Sunday to 7
 * for Saturday, hour, minute, second. The simulated site is started once for the whole class,
 * while the prompter with its prepared answers and the fixed PC time are made new for each test.
 * The tests of a run judge it by the returned count, the messages shown and the clock state the
 * simulator reports.
 */
#include "devices/clock.h"
#include "devices/exchange.h"
#include "tests/support/programsite.h"
#include "tests/support/testsupport.h"

#include <QJsonObject>
#include <QtTest>

using namespace devices;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clockTextOfAPcTime_data();
    void clockTextOfAPcTime();
    void readClockAsText_data();
    void readClockAsText();
    void aClockTextThatIsNoTime();
    void controllerClocksHoldThisCentury_data();
    void controllerClocksHoldThisCentury();

    void setsEveryChosenClockWithoutReading();
    void readsShowsAndSetsOnlyWhenAnswered();
    void failuresAreReportedAndTheRunGoesOn();
    void pcDateOutsideTheRangeSetsNothing();

private:
    // Builds the text that runClock() takes for one controller: a port above 0 makes it a serial
    // one, the default 0 a network one with the site's address.
    QString item(const QString& number, int port = 0) const;
    QDateTime simulatedClock(const QString& number);

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // Inside this class the bare name TestClock means the test class itself, so the support class
    // needs its namespace.
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestClock::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::serial(QStringLiteral("0002"), 1),
        SimulatedSite::net(QStringLiteral("0003")),
    });
    // QtTest skips the test slots when initTestCase() fails, so none of them runs without the
    // site.
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestClock::cleanupTestCase()
{
    m_site.reset();
}

void TestClock::init()
{
    // runClock() gets neither the prompter nor the PC time as an argument, so both have to be in
    // place before a test calls it.
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    for (const char* n : {"1", "2", "3"}) {
        // Lifts a failure that an earlier test may have left, then puts the clock to a date far
        // from the PC time, so that a clock left alone is easy to tell from one that was set. The
        // commands use 1 for controller 0001.
        QVERIFY(m_site->ok(QStringLiteral("fail %1 off").arg(QLatin1String(n))));
        QVERIFY(m_site->ok(QStringLiteral("clock %1 2019-07-01T08:00:00").arg(QLatin1String(n))));
    }
}

void TestClock::cleanup()
{
    m_clock.reset();
    m_prompter.reset();
}

QString TestClock::item(const QString& number, int port) const
{
    if (port > 0)
        return controllerItem(number, number + QStringLiteral("#控制器"), QStringLiteral("0"), QString(), port);
    return controllerItem(number, number + QStringLiteral("#控制器"), QStringLiteral("1"), m_site->ip(number), 1);
}

QDateTime TestClock::simulatedClock(const QString& number)
{
    // The clock the simulator was last set to, as it stood at that moment.
    const QJsonObject s = m_site->state(number);
    // The moment of setting plus the offset gives the value that was set, however long the test
    // has run since. Milliseconds since 1970 do not fit in 32 bits, hence toInteger() with its
    // 64-bit result.
    return QDateTime::fromMSecsSinceEpoch(s.value(QStringLiteral("clockSetAtMs")).toInteger()
                                          + s.value(QStringLiteral("clockOffsetMs")).toInteger());
}

void TestClock::clockTextOfAPcTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    // 18 is 24 for 2024, 03 is March, 0F is 15, 06 is Friday, and 0D, 2D, 1E are 13, 45, 30.
    QTest::newRow("Friday 15 March 24, 13:45:30") << QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)) << "18030F060D2D1E";
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 21), QTime(0, 0)) << "1A0C1502000000";
    QTest::newRow("31 December, Saturday") << QDateTime(QDate(2039, 12, 31), QTime(23, 59, 59)) << "270C1F07173B3B";
    QTest::newRow("first day, Saturday") << QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3)) << "00010107010203";
    // 63 is 99, the highest year byte that a clock can hold. Sunday is 01 here, where Qt's
    // dayOfWeek() gives 7.
    QTest::newRow("Sunday") << QDateTime(QDate(2099, 12, 27), QTime(12, 0)) << "630C1B010C0000";
}

void TestClock::clockTextOfAPcTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(clockText(time), text);
    QCOMPARE(clockTime(text), time); // and back
}

void TestClock::readClockAsText_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("text");
    QTest::newRow("worked value") << "18030F060D2D1E" << "2024年03月15日 星期五 13時45分30秒";
    // 31 December 2024 is a Tuesday, yet the reading says Sunday: the weekday comes from its own
    // byte, 01, and is not worked out from the date.
    QTest::newRow("lower-case digits") << "180c1f010a0b0c" << "2024年12月31日 星期日 10時11分12秒";
    // A weekday byte outside 1 to 7 gives six X in place of the name; the rest of the reading is
    // still shown.
    QTest::newRow("weekday 0") << "18030F000D2D1E" << "2024年03月15日 XXXXXX 13時45分30秒";
    QTest::newRow("weekday 8") << "18030F080D2D1E" << "2024年03月15日 XXXXXX 13時45分30秒";
    QTest::newRow("Saturday, midnight") << "00010107000000" << "2000年01月01日 星期六 00時00分00秒";
}

void TestClock::readClockAsText()
{
    QFETCH(QString, clock);
    QFETCH(QString, text);
    QCOMPARE(clockReadingText(clock), text);
}

void TestClock::aClockTextThatIsNoTime()
{
    // In order: one byte short, 30 February (02 1E), hour 25 (19), and digits that are not
    // hexadecimal.
    for (const char* text : { "18030F060D2D", "18021E060D2D1E", "18030F06192D1E", "18030F06XX2D1E" })
        QVERIFY2(!clockTime(QLatin1String(text)).isValid(), text);
}

void TestClock::controllerClocksHoldThisCentury_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("holds");
    QTest::newRow("1999/12/31") << QDate(1999, 12, 31) << false;
    QTest::newRow("2000/01/01") << QDate(2000, 1, 1) << true;
    QTest::newRow("2099/12/31") << QDate(2099, 12, 31) << true;
    QTest::newRow("2100/01/01") << QDate(2100, 1, 1) << false;
}

void TestClock::controllerClocksHoldThisCentury()
{
    QFETCH(QDate, date);
    QFETCH(bool, holds);
    QCOMPARE(clockCanHold(date), holds);
}

void TestClock::setsEveryChosenClockWithoutReading()
{
    QList<QPair<int, bool>> marks;
    ClockRun run;
    run.readFirst = false;
    run.baudRate = 9600;
    // A controller is marked before its turn and unmarked after it, so the first pair of marks is
    // complete before the second begins.
    run.select = [&](int i, bool on) { marks << qMakePair(i, on); };
    QCOMPARE(runClock({item(QStringLiteral("0001")), item(QStringLiteral("0002"), 1)}, run), 2);
    QVERIFY(m_prompter->shown.isEmpty());
    // An exact comparison works because the PC time is fixed and simulatedClock() gives the value
    // at the moment of setting.
    const QDateTime expected(QDate(2024, 3, 15), QTime(13, 45, 30));
    QCOMPARE(simulatedClock(QStringLiteral("0001")), expected);
    QCOMPARE(simulatedClock(QStringLiteral("0002")), expected);
    QCOMPARE(marks, (QList<QPair<int, bool>>{{0, true}, {0, false}, {1, true}, {1, false}}));
}

void TestClock::readsShowsAndSetsOnlyWhenAnswered()
{
    QVERIFY(m_site->ok(QStringLiteral("clock 1 2023-11-05T07:08:09")));
    // Answers are used in the order they are queued: No goes to 0001, Yes to 0003. The count
    // returned is of clocks set, hence 1.
    m_prompter->answer(rt::ID_NO);
    m_prompter->answer(rt::ID_YES);
    ClockRun run;
    run.baudRate = 9600;
    QCOMPARE(runClock({item(QStringLiteral("0001")), item(QStringLiteral("0003"))}, run), 1);
    QCOMPARE(m_prompter->shown.size(), 2);
    const auto& first = m_prompter->shown.at(0);
    // The simulated clock runs on while the test runs: compare up to the minute.
    QVERIFY2(first.text.startsWith(QStringLiteral("[0001]號機內時間為﹕2023年11月05日 星期日 07時08分")),
             qPrintable(first.text));
    QVERIFY(first.text.endsWith(QStringLiteral("秒\n\n您是否需要校準﹖")));
    QCOMPARE(first.type, rt::MB_YESNO + rt::MB_ICONINFORMATION);
    QCOMPARE(first.title, QStringLiteral("校準機內時間"));
    QVERIFY(m_prompter->shown.at(1).text.startsWith(QStringLiteral("[0003]號機內時間為﹕2019年07月01日 星期一 08時")));
    // No leaves the first clock where it was; Yes sets the second.
    QCOMPARE(simulatedClock(QStringLiteral("0001")).date(), QDate(2023, 11, 5));
    QCOMPARE(simulatedClock(QStringLiteral("0003")), QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    QCOMPARE(m_prompter->beeps, 0);
}

void TestClock::failuresAreReportedAndTheRunGoesOn()
{
    QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadTime")));
    m_prompter->answer(rt::ID_OK);  // open failure of the unmapped port
    m_prompter->answer(rt::ID_OK);  // read failure of 0001
    m_prompter->answer(rt::ID_YES); // 0003 is read and set
    ClockRun run;
    run.baudRate = 9600;
    const QString unmapped = controllerItem(QStringLiteral("0009"), QStringLiteral("x"), QStringLiteral("0"), QString(), 250);
    QCOMPARE(runClock({unmapped, item(QStringLiteral("0001")), item(QStringLiteral("0003"))}, run), 1);
    // Two error messages and the question about 0003. The two beeps below belong to the errors;
    // questions alone gave none in the test before.
    QCOMPARE(m_prompter->messages().size(), 3);
    QCOMPARE(m_prompter->shown.at(0).text, QStringLiteral("打開端口錯誤﹗"));
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("錯誤"));
    QCOMPARE(m_prompter->shown.at(1).text, QStringLiteral("與[0001]號控制器通訊失敗﹗"));
    QCOMPARE(m_prompter->shown.at(1).title, QStringLiteral("通訊錯誤"));
    QCOMPARE(m_prompter->shown.at(1).type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 2);
    QCOMPARE(simulatedClock(QStringLiteral("0001")).date(), QDate(2019, 7, 1));
    QCOMPARE(simulatedClock(QStringLiteral("0003")).date(), QDate(2024, 3, 15));
}

void TestClock::pcDateOutsideTheRangeSetsNothing()
{
    m_clock->setNow(QDateTime(QDate(2100, 1, 1), QTime(0, 0, 1)));
    // The range is checked after the answer, so this Yes is followed by the range message and sets
    // nothing.
    m_prompter->answer(rt::ID_YES);
    ClockRun run;
    run.baudRate = 9600;
    QCOMPARE(runClock({item(QStringLiteral("0001")), item(QStringLiteral("0002"), 1)}, run), 0);
    // 0001 is read and asked about, then both get the range message.
    QCOMPARE(m_prompter->messages().size(), 3);
    QVERIFY(m_prompter->shown.at(0).text.startsWith(QStringLiteral("[0001]號機內時間為﹕2019年07月01日")));
    QVERIFY(!m_prompter->shown.at(1).text.contains(QStringLiteral("[0002]")));
    run.readFirst = false;
    // The prompter still holds the messages of the first run, which would spoil the comparison of
    // the whole list below.
    m_prompter->clear();
    QCOMPARE(runClock({item(QStringLiteral("0001")), item(QStringLiteral("0002"), 1)}, run), 0);
    QCOMPARE(m_prompter->messages(),
             QStringList({QStringLiteral("門禁控制器時鐘的設置範圍為﹕2000/01/01─2099/12/31。"),
                          QStringLiteral("門禁控制器時鐘的設置範圍為﹕2000/01/01─2099/12/31。")}));
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("提示"));
    QCOMPARE(m_prompter->shown.at(0).type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(simulatedClock(QStringLiteral("0001")).date(), QDate(2019, 7, 1));
    QCOMPARE(simulatedClock(QStringLiteral("0002")).date(), QDate(2019, 7, 1));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
