/*
 * Checks the dialog that edits the weekdays and the duration held in a bell string of eight hex
 * digits. The first two digits carry a flag and the seven days, the last two the seconds, and the
 * four between must pass through unchanged. The dialog is filled from the string it is constructed
 * with; OK builds a new string from the controls, while Cancel or closing the window keeps the old
 * one. Most tests drive the dialog without showing it, and the last goes through the modal edit()
 * call.
 */
#include "devices/forms/baonao.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using devices::FrmBaonao;

class TestBaonao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingShowsTheBell_data();
    void openingShowsTheBell();
    void result_data();
    void result();
    void durationStaysInRange();
    void editRunsModal();
};

void TestBaonao::openingShowsTheBell_data()
{
    QTest::addColumn<QString>("bell");
    QTest::addColumn<QString>("ticked"); // Sunday .. Saturday
    QTest::addColumn<int>("seconds");
    QTest::newRow("initial") << "7F000010"
                             << "1111111" << 16;
    // BE is 1011 1110. Bit 0 is Sunday and bit 6 Saturday, both clear here; bits 1 to 5 are Monday
    // to Friday, and bit 7 is the on flag. The final 05 gives 5 seconds.
    QTest::newRow("weekdays") << "BE081E05"
                              << "0111110" << 5;
    // A2 is 1010 0010: the flag, bit 5 for Friday and bit 1 for Monday. The seconds are
    // hexadecimal, so 1E is 30.
    QTest::newRow("Monday and Friday") << "A208001E"
                                       << "0100010" << 30;
}

void TestBaonao::openingShowsTheBell()
{
    QFETCH(QString, bell);
    QFETCH(QString, ticked);
    FrmBaonao dialog(bell);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("進階選項"));
    const QStringList captions { "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六" };
    for (int day = 0; day < 7; ++day) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(day + 1));
        QVERIFY(box);
        QCOMPARE(box->text(), captions.at(day));
        QCOMPARE(box->isChecked(), ticked.at(day) == u'1');
    }
    // QTEST fetches the expected value from the named column itself, so seconds needs no QFETCH.
    QTEST(dialog.findChild<QSpinBox*>(QStringLiteral("Spinner1"))->value(), "seconds");
    // Opening the dialog must not alter the string before a button is pressed.
    QCOMPARE(dialog.bellString(), bell);
}

void TestBaonao::result_data()
{
    QTest::addColumn<QString>("bell");
    QTest::addColumn<QString>("ticked"); // Sunday .. Saturday after the operator's clicks
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unchanged") << "7F000010"
                               << "1111111" << 16 << "cmdOK"
                               << "7F000010";
    // Clearing Sunday (01) and Saturday (40) turns FF into BE; the middle digits 081E stay.
    QTest::newRow("weekend off") << "FF081E05"
                                 << "0111110" << 5 << "cmdOK"
                                 << "BE081E05";
    QTest::newRow("Monday and Friday 30 s") << "FF080010"
                                            << "0100010" << 30 << "cmdOK"
                                            << "A208001E";
    QTest::newRow("99 seconds") << "FF080010"
                                << "1111111" << 99 << "cmdOK"
                                << "FF080063";
    QTest::newRow("0 seconds") << "FF080010"
                               << "1111111" << 0 << "cmdOK"
                               << "FF080000";
    // The flag has no control in these tests and does not depend on the days: 80 stays 80 with no
    // day ticked, and 00 becomes 7F, not FF, with all of them.
    QTest::newRow("on flag kept with no day") << "80173B10"
                                              << "0000000" << 16 << "cmdOK"
                                              << "80173B10";
    QTest::newRow("off flag kept with every day") << "00173B10"
                                                  << "1111111" << 16 << "cmdOK"
                                                  << "7F173B10";
    QTest::newRow("cancel after ticking") << "00173B10"
                                          << "1111111" << 50 << "cmdCancel"
                                          << "00173B10";
}

void TestBaonao::result()
{
    QFETCH(QString, bell);
    QFETCH(QString, ticked);
    QFETCH(int, seconds);
    QFETCH(QString, button);
    FrmBaonao dialog(bell);
    for (int day = 0; day < 7; ++day) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(day + 1));
        // A click toggles the box, so it goes only to boxes that differ from the wanted state.
        if (box->isChecked() != (ticked.at(day) == u'1'))
            box->click();
    }
    dialog.findChild<QSpinBox*>(QStringLiteral("Spinner1"))->setValue(seconds);
    dialog.findChild<QPushButton*>(button)->click();
    QTEST(dialog.bellString(), "expected");
}

void TestBaonao::durationStaysInRange()
{
    FrmBaonao dialog(QStringLiteral("7F000010"));
    auto* spinner = dialog.findChild<QSpinBox*>(QStringLiteral("Spinner1"));
    QCOMPARE(spinner->minimum(), 0);
    QCOMPARE(spinner->maximum(), 99);
    // Typed entry is limited to the range too.
    spinner->findChild<QLineEdit*>()->selectAll();
    // The old text was selected first, so the typed digits replace it instead of being added to
    // 16.
    QTest::keyClicks(spinner, QStringLiteral("150"));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    const int stored = dialog.bellString().mid(6, 2).toInt(nullptr, 16);
    // Which number the spinner makes of 150 is left open; it must lie within the range and be the
    // same one that is stored in hex.
    QVERIFY2(stored <= 99 && stored == spinner->value(), qPrintable(dialog.bellString()));
}

void TestBaonao::editRunsModal()
{
    // Closing the window gives the argument back.
    QTimer::singleShot(0, [] {
        // edit() blocks until its dialog closes, so the timer is set beforehand and fires inside
        // the dialog's own event loop, where the dialog is the active modal widget.
        auto* d = qobject_cast<FrmBaonao*>(QApplication::activeModalWidget());
        QVERIFY(d);
        QVERIFY(d->isModal());
        d->findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
        d->close();
    });
    QCOMPARE(FrmBaonao::edit(QStringLiteral("FF081E05")), QStringLiteral("FF081E05"));
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FrmBaonao*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    // Unticking Sunday clears bit 0, so FF becomes FE; this time OK is clicked and the change is
    // returned.
    QCOMPARE(FrmBaonao::edit(QStringLiteral("FF081E05")), QStringLiteral("FE081E05"));
}

QTEST_MAIN(TestBaonao)
#include "tst_baonao.moc"
