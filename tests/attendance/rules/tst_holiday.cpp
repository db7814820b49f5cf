/*
 * Drives the holiday calendar form against a database and a fixed clock, and checks both what the
 * screen shows and what is stored. The clock is set before the form is built, because the form
 * takes its year and half-year from the current day as it opens. The tests then page through years
 * or pick menu entries on a cell, and read back captions, day texts and colours.
 */
#include "attendance/rules/forms/holiday.h"
#include "attendance/rules/holidays.h"
#include "rulesfixture.h"

#include "platform/tormic/mjapplication.h"
#include <QPushButton>

#include <QTest>

using namespace attendance::rules;
using attendance::rules::forms::FrmHoliday;

class TstHoliday : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Activating a screen creates the application object; it goes before the QApplication does.
    void cleanupTestCase() { tormic::releaseApp(); }
    void opensOnTheHalfOfToday_data();
    void opensOnTheHalfOfToday();
    void monthLayouts();
    void menuMarksAndClears();
    void marksSurviveNavigation();
};

void TstHoliday::opensOnTheHalfOfToday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("firstHalf");
    QTest::newRow("30 June") << QDate(2026, 6, 30) << true;
    QTest::newRow("1 July") << QDate(2026, 7, 1) << false;
}

// The index given to month() counts within the half on show, so month(1) is January on 30 June and
// July on 1 July. The form is never shown here, so the button is tested with isHidden(), which
// reports an explicit hide and not merely an unshown parent.
void TstHoliday::opensOnTheHalfOfToday()
{
    QFETCH(QDate, today);
    QFETCH(bool, firstHalf);
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::TestClock clock(QDateTime(today, QTime(9, 0)));
    FrmHoliday form;
    QCOMPARE(form.windowTitle(), QStringLiteral("節假日設定"));
    QCOMPARE(form.calendar()->year(), 2026);
    QCOMPARE(form.calendar()->firstHalf(), firstHalf);
    QCOMPARE(
        form.calendar()->month(1)->caption(), firstHalf ? QStringLiteral("一月 2026") : QStringLiteral("七月 2026"));
    auto* second = form.findChild<QPushButton*>(QStringLiteral("cmdSecondHalf"));
    QVERIFY(second);
    QCOMPARE(second->isHidden(), !firstHalf);
}

// Cells are named by week row and weekday column, with Sunday as column 1. February 2015 fills
// exactly four rows, so the 28th sits in date47 and row 5 is hidden.
void TstHoliday::monthLayouts()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    // February 2015 (28 days, 1st a Sunday), May 2026 (31 days, 1st a Friday),
    // February 2020 (leap, 1st a Saturday).
    testsupport::TestClock clock(QDateTime(QDate(2015, 3, 1), QTime(9, 0)));
    FrmHoliday form;
    auto* feb = form.calendar()->month(2);
    QCOMPARE(feb->cell(QStringLiteral("date47"))->text(), QStringLiteral("28"));
    QVERIFY(feb->cell(QStringLiteral("date51"))->isHidden());
    form.calendar()->nextYear();
    // The single step above reached 2016, and these four reach 2020. Its February starts in column
    // 7, so the 29th has offset 6 + 28 = 34, which is row 5, column 7.
    for (int i = 2016; i < 2020; ++i)
        form.calendar()->nextYear();
    QCOMPARE(form.calendar()->month(2)->cell(QStringLiteral("date57"))->text(), QStringLiteral("29"));
    // Six more steps reach 2026. May starts in column 6, so the 31st has offset 5 + 30 = 35 and
    // spills into row 6, column 1.
    for (int i = 2020; i < 2026; ++i)
        form.calendar()->nextYear();
    QCOMPARE(form.calendar()->month(5)->cell(QStringLiteral("date61"))->text(), QStringLiteral("31"));
}

void TstHoliday::menuMarksAndClears()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::TestClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    FrmHoliday form;
    int answer = 1;
    int asked = 0;
    // Stands in for the popup menu: entries are answered by their position from 1, and 0 means
    // closed without a choice. An unexpected entry list yields -1, which matches no entry.
    form.calendar()->setChooser([&](const QStringList& entries, const QPoint&) {
        ++asked;
        return entries == QStringList { "節假日", "工作日" } ? answer : -1;
    });
    // 1 March 2026 is a Sunday: row 1, column 1 of the third month.
    const QString cell = QStringLiteral("Mjdatetime3.date11");
    QCOMPARE(form.calendar()->dateOf(cell), QDate(2026, 3, 1));
    form.calendar()->selectitem(cell, QPoint());
    QVERIFY(isMarkedHoliday(QDate(2026, 3, 1)));
    QCOMPARE(form.calendar()->cell(cell)->colour(), QColor(255, 128, 128));

    answer = 0; // closed without a choice
    form.calendar()->selectitem(cell, QPoint());
    QVERIFY(isMarkedHoliday(QDate(2026, 3, 1)));

    answer = 2;
    form.calendar()->selectitem(cell, QPoint());
    QVERIFY(!isMarkedHoliday(QDate(2026, 3, 1)));
    QCOMPARE(form.calendar()->cell(cell)->colour(), QColor(Qt::white));
    QCOMPARE(asked, 3);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("holiday")), 0);
}

// The second date holds kind 2, so it must stay white while kind 1 is coloured. Going a year back
// and forth makes the calendar lay out January again before the colours are read.
void TstHoliday::marksSurviveNavigation()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    QVERIFY(markHoliday(QDate(2026, 1, 1)));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO holiday (\"日期\", \"类型\") VALUES ('2026-01-02', '2')")));
    testsupport::TestClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    FrmHoliday form;
    form.calendar()->prevYear();
    form.calendar()->nextYear();
    QVERIFY(form.calendar()->firstHalf());
    // 1 January 2026 is a Thursday, the 2nd a Friday.
    QCOMPARE(form.calendar()->cell(QStringLiteral("Mjdatetime1.date15"))->colour(), QColor(255, 128, 128));
    QCOMPARE(form.calendar()->cell(QStringLiteral("Mjdatetime1.date16"))->colour(), QColor(Qt::white));
}

QTEST_MAIN(TstHoliday)
#include "tst_holiday.moc"
