/*
 * Checks the month calendar in three layers: the pure layout of a month into six rows of seven
 * cells, the reading of a date back from a caption and a cell's text, and the widget that shows
 * both. Cells go by names such as "date47", row 4 and column 7, both counted from 1, with Sunday
 * as the first column. The _data slots feed their rows to the test of the same name, which runs
 * once for each row. The widget test fills one widget several times in a row, so its later checks
 * depend on the earlier fills.
 */
#include "platform/tormic/mjdatetime.h"
#include "platform/tormic/monthgrid.h"

#include <QtTest>

class TestMonthGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void everyStartAndLength();
    void dateOfCell_data();
    void dateOfCell();
    void widgetHidesEmptyCellsAndColours();
};

void TestMonthGrid::layout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("last");
    // 2015-02: 28 days, the 1st a Sunday.
    QTest::newRow("Feb 28 from Sunday") << 2015 << 2 << 4 << "date11"
                                        << "date12"
                                        << "date47";
    QTest::newRow("30 days from Sunday") << 2020 << 11 << 5 << "date11"
                                         << "date12"
                                         << "date52";
    // The 1st in column 7 leaves one day in the first row. Day 30 is then cell 6 + 29 = 35 counted
    // from 0, the first of row 6: "date61".
    QTest::newRow("Sep 2018 30 days from Saturday") << 2018 << 9 << 6 << "date17"
                                                    << "date21"
                                                    << "date61";
    QTest::newRow("Feb 29 from Thursday") << 2024 << 2 << 5 << "date15"
                                          << "date16"
                                          << "date55";
    QTest::newRow("31 days from Friday") << 2021 << 1 << 6 << "date16"
                                         << "date17"
                                         << "date61";
    QTest::newRow("31 days from Saturday") << 2020 << 8 << 6 << "date17"
                                           << "date21"
                                           << "date62";
}

void TestMonthGrid::layout()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, rows);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, last);
    const tormic::MonthLayout l = tormic::layoutMonth(year, month);
    QCOMPARE(l.rowsUsed, rows);
    QCOMPARE(l.cellOf(1), first);
    QCOMPARE(l.cellOf(2), second);
    QCOMPARE(l.cellOf(QDate(year, month, 1).daysInMonth()), last);
}

// Every weekday of the 1st with every month length: each day sits in the column
// of its weekday, days run on row by row, and nothing else is filled.
void TestMonthGrid::everyStartAndLength()
{
    // Indexed directly by start column 1 to 7 and month length 28 to 31, hence the sizes 8 and 32.
    int seen[8][32] = {};
    // The range has to span at least 28 years, because only then does a 29-day February begin on
    // all seven weekdays. A shorter one would fail the coverage check at the end.
    for (int year = 2000; year <= 2030; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0, so columns
            // run from Sunday = 1 to Saturday = 7.
            const int start = first.dayOfWeek() % 7 + 1;
            const int days = first.daysInMonth();
            seen[start][days] = 1;
            const tormic::MonthLayout l = tormic::layoutMonth(year, month);
            int count = 0;
            int previous = 0;
            for (int r = 0; r < 6; ++r) {
                for (int c = 0; c < 7; ++c) {
                    const int d = l.day[r][c];
                    if (!d)
                        continue;
                    ++count;
                    // Starting from 0, this demands day 1 first and no gap or repeat in reading
                    // order. Days missing at the end are caught by the count below.
                    QCOMPARE(d, previous + 1);
                    previous = d;
                    QCOMPARE(QDate(year, month, d).dayOfWeek() % 7 + 1, c + 1);
                }
            }
            QCOMPARE(count, days);
            // The last day's cell counted from 0, divided by the row length. Start 7 with 30 days
            // gives 35 / 7 + 1 = 6 rows; start 1 with 28 days gives 27 / 7 + 1 = 4.
            QCOMPARE(l.rowsUsed, (start - 1 + days - 1) / 7 + 1);
            QVERIFY(l.rowsUsed >= 4 && l.rowsUsed <= 6);
        }
    }
    for (int start = 1; start <= 7; ++start) {
        for (int days = 28; days <= 31; ++days)
            QVERIFY2(seen[start][days], qPrintable(QStringLiteral("start %1 days %2").arg(start).arg(days)));
    }
}

void TestMonthGrid::dateOfCell_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("january") << "一月 2026"
                             << "5" << QDate(2026, 1, 5);
    // The caption of November ends in the caption of January, so a plain search for the January
    // name would match here too.
    QTest::newRow("eleven, not one") << "十一月 2026"
                                     << "30" << QDate(2026, 11, 30);
    QTest::newRow("december") << "十二月 2026"
                              << "31" << QDate(2026, 12, 31);
    // The remaining rows expect an invalid date: an empty cell, a day February lacks, and a
    // caption without a month name.
    QTest::newRow("empty cell") << "二月 2026"
                                << "" << QDate();
    QTest::newRow("no such day") << "二月 2026"
                                 << "30" << QDate();
    QTest::newRow("no month") << "2026"
                              << "1" << QDate();
}

void TestMonthGrid::dateOfCell()
{
    QFETCH(QString, caption);
    QFETCH(QString, day);
    QFETCH(QDate, expected);
    QCOMPARE(tormic::dateOfCell(2026, caption, day), expected);
    QCOMPARE(tormic::monthCaption(2026, 11), QStringLiteral("十一月 2026"));
}

void TestMonthGrid::widgetHidesEmptyCellsAndColours()
{
    tormic::MjDateTime m;
    m.setObjectName(QStringLiteral("Mjdatetime3"));
    // A child widget reports itself visible only while its parent is shown, so the visibility
    // checks need this first.
    m.show();
    m.filldate(2015, 2, [](const QDate& d) { return d.day() == 14 ? QColor(255, 128, 128) : QColor(Qt::white); });
    QCOMPARE(m.cell(QStringLiteral("date11"))->text(), QStringLiteral("1"));
    QVERIFY(m.cell(QStringLiteral("date47"))->isVisible());
    QVERIFY(!m.cell(QStringLiteral("date51"))->isVisible());
    // February 2015 starts in column 1, so the 14th is cell 13 from 0: row 2, column 7. Its
    // neighbour, the 13th, must stay white.
    QCOMPARE(m.cell(QStringLiteral("date27"))->colour(), QColor(255, 128, 128));
    QCOMPARE(m.cell(QStringLiteral("date26"))->colour(), QColor(Qt::white));

    QStringList clicks;
    connect(&m, &tormic::MjDateTime::dayClicked, this,
        [&](const QString& path, const QPoint&, Qt::MouseButton) { clicks << path; });
    QTest::mouseClick(m.cell(QStringLiteral("date25")), Qt::RightButton);
    QTest::mouseClick(m.cell(QStringLiteral("date25")), Qt::LeftButton);
    // The path joins the widget's object name and the cell's name, and both mouse buttons report
    // it.
    QCOMPARE(clicks, QStringList({ "Mjdatetime3.date25", "Mjdatetime3.date25" }));

    // A refill clears what the earlier month left: a 6-row month, then a 4-row one.
    m.filldate(2018, 9);
    QVERIFY(m.cell(QStringLiteral("date61"))->isVisible());
    QVERIFY(!m.cell(QStringLiteral("date11"))->isVisible());
    m.filldate(2015, 2);
    QVERIFY(!m.cell(QStringLiteral("date61"))->isVisible());
    QCOMPARE(m.cell(QStringLiteral("date61"))->text(), QString());
    // This fill passes no colour function, so the 14th must lose the colour the first fill gave
    // it.
    QCOMPARE(m.cell(QStringLiteral("date27"))->colour(), QColor(Qt::white));
}

QTEST_MAIN(TestMonthGrid)
#include "tst_monthgrid.moc"
