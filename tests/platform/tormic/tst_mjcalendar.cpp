/*
 * Checks a calendar that shows half a year as six month panels: the half it opens on, the limits
 * of its year buttons, the choice made by clicking a day, and the frame around the hovered button.
 * Fixture plays the host, supplying entries, colours and year bounds and recording what the
 * calendar reports back. A calendar takes its host when constructed and its date from start().
 * Where days are clicked, a chooser set by the case answers in place of the operator.
 */
#include "platform/tormic/mjcalendar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestMjCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheHalfOfToday_data();
    void opensOnTheHalfOfToday();
    void yearButtonsKeepTheBounds();
    void aDayClickAsksAndApplies();
    void hoverFrameDrawsOnce();
};

namespace {

struct Fixture {
    QList<std::tuple<int, QString, QDate>> applied;
    QList<QPoint> asked;
    int answer = 0;
    // The labelpop function keeps a pointer to this Fixture, so the Fixture must outlive the
    // calendar. The cases declare it first, which means it is destroyed last.
    tormic::MjHalfYearCalendar::Host host()
    {
        tormic::MjHalfYearCalendar::Host h;
        h.entries = { QStringLiteral("節假日"), QStringLiteral("工作日") };
        h.entryColours = { QColor(255, 128, 128), QColor(Qt::white) };
        // Marks a single day, 1 March 2026; all others are white.
        h.colour = [](const QDate& d) { return d == QDate(2026, 3, 1) ? QColor(255, 128, 128) : QColor(Qt::white); };
        h.labelpop = [this](int e, const QString& path, const QDate& d) { applied.append({ e, path, d }); };
        h.minYear = 2000;
        h.maxYear = 2099;
        return h;
    }
};

} // namespace

void TestMjCalendar::opensOnTheHalfOfToday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<QString>("lastCaption");
    QTest::addColumn<bool>("offersSecondHalf");
    QTest::newRow("march") << QDate(2026, 3, 5) << "一月 2026"
                           << "六月 2026" << true;
    // 30 June and 1 July are the two sides of the change of half.
    QTest::newRow("june") << QDate(2026, 6, 30) << "一月 2026"
                          << "六月 2026" << true;
    QTest::newRow("july") << QDate(2026, 7, 1) << "七月 2026"
                          << "十二月 2026" << false;
}

void TestMjCalendar::opensOnTheHalfOfToday()
{
    QFETCH(QDate, today);
    QFETCH(QString, firstCaption);
    QFETCH(QString, lastCaption);
    QFETCH(bool, offersSecondHalf);
    Fixture f;
    tormic::MjHalfYearCalendar cal(f.host());
    cal.show();
    cal.start(today);
    // month() counts panels from 1 to 6, not months of the year: panel 1 is January in the first
    // half and July in the second.
    QCOMPARE(cal.month(1)->caption(), firstCaption);
    QCOMPARE(cal.month(6)->caption(), lastCaption);
    QCOMPARE(cal.findChild<QLineEdit*>(QStringLiteral("txtYear"))->text(), QStringLiteral("2026"));
    QVERIFY(cal.findChild<QLineEdit*>(QStringLiteral("txtYear"))->isReadOnly());
    // Only the button leading to the other half is shown. isVisible() is true only inside a shown
    // window, hence the show() above.
    QCOMPARE(cal.findChild<QPushButton*>(QStringLiteral("cmdSecondHalf"))->isVisible(), offersSecondHalf);
    QCOMPARE(cal.findChild<QPushButton*>(QStringLiteral("cmdFirstHalf"))->isVisible(), !offersSecondHalf);
    // The other half at a click, the same year.
    cal.findChild<QPushButton*>(offersSecondHalf ? QStringLiteral("cmdSecondHalf") : QStringLiteral("cmdFirstHalf"))
        ->click();
    QCOMPARE(cal.firstHalf(), !offersSecondHalf);
    QCOMPARE(cal.month(1)->caption(), offersSecondHalf ? QStringLiteral("七月 2026") : QStringLiteral("一月 2026"));
}

void TestMjCalendar::yearButtonsKeepTheBounds()
{
    Fixture f;
    tormic::MjHalfYearCalendar cal(f.host());
    cal.start(QDate(2099, 2, 1));
    // At the upper bound the click changes nothing. The next one steps back to 2098, and the
    // captions follow the year.
    cal.findChild<QPushButton*>(QStringLiteral("cmdNextYear"))->click();
    QCOMPARE(cal.year(), 2099);
    cal.findChild<QPushButton*>(QStringLiteral("cmdPrevYear"))->click();
    QCOMPARE(cal.year(), 2098);
    QCOMPARE(cal.month(2)->caption(), QStringLiteral("二月 2098"));
    cal.start(QDate(2000, 1, 1));
    cal.prevYear();
    QCOMPARE(cal.year(), 2000);
}

void TestMjCalendar::aDayClickAsksAndApplies()
{
    Fixture f;
    tormic::MjHalfYearCalendar cal(f.host());
    // Stands in for the pop-up list. It notes where it was asked for and returns f.answer, read at
    // the moment of the call, so the case can change the answer between clicks.
    cal.setChooser([&f](const QStringList& entries, const QPoint& at) {
        f.asked << at;
        return entries.size() == 2 ? f.answer : -1;
    });
    cal.show();
    cal.start(QDate(2026, 3, 5));
    // The stored mark colours its day; a record of another kind leaves white.
    QCOMPARE(cal.cell(QStringLiteral("Mjdatetime3.date11"))->colour(), QColor(255, 128, 128));
    QCOMPARE(cal.cell(QStringLiteral("Mjdatetime3.date12"))->colour(), QColor(Qt::white));

    f.answer = 0; // closed with Esc
    QTest::mouseClick(cal.cell(QStringLiteral("Mjdatetime3.date25")), Qt::RightButton);
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(f.applied.isEmpty());
    f.answer = 1;
    QTest::mouseClick(cal.cell(QStringLiteral("Mjdatetime3.date25")), Qt::LeftButton);
    QCOMPARE(f.asked.size(), 2);
    QCOMPARE(f.applied.size(), 1);
    QCOMPARE(std::get<0>(f.applied.first()), 1);
    QCOMPARE(std::get<1>(f.applied.first()), QStringLiteral("Mjdatetime3.date25"));
    QCOMPARE(std::get<2>(f.applied.first()), QDate(2026, 3, 12));
    // Entries are numbered from 1, as 0 means nothing chosen, so answer 1 takes the first of
    // entryColours. The host's colour function still gives white for this day, so the colour comes
    // from the choice.
    QCOMPARE(cal.cell(QStringLiteral("Mjdatetime3.date25"))->colour(), QColor(255, 128, 128));
    // A hidden cell cannot be clicked.
    QVERIFY(!cal.cell(QStringLiteral("Mjdatetime2.date67"))->isVisible());
    // Calls the handler directly, past the mouse. February 2026 fills exactly four weeks, so row 6
    // has no day and the chooser is not asked: the count stays at 2.
    cal.selectitem(QStringLiteral("Mjdatetime2.date67"), QPoint());
    QCOMPARE(f.asked.size(), 2);
}

void TestMjCalendar::hoverFrameDrawsOnce()
{
    Fixture f;
    tormic::MjHalfYearCalendar cal(f.host());
    cal.show();
    auto* prev = cal.findChild<QPushButton*>(QStringLiteral("cmdPrevYear"));
    auto* next = cal.findChild<QPushButton*>(QStringLiteral("cmdNextYear"));
    QTest::mouseMove(prev, QPoint(2, 2));
    QTest::mouseMove(prev, QPoint(5, 5));
    cal.highlightme(prev);
    QCOMPARE(cal.framedButton(), prev);
    // Counts changes of the framed button, not calls: the repeated hovering over prev gives 1, and
    // the two calls for next add only one more.
    QCOMPARE(cal.framesDrawn(), 1);
    cal.highlightme(next);
    cal.highlightme(next);
    QCOMPARE(cal.framedButton(), next);
    QCOMPARE(cal.framesDrawn(), 2);
}

QTEST_MAIN(TestMjCalendar)
#include "tst_mjcalendar.moc"
