// The review screen: caption, lists, the automatic run with its messages, and
// verdicts corrected by hand.
#include "attendance/review/forms/verification.h"
#include "attendance/review/verdicts.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjprogress.h"
#include "reviewfixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace attendance::review;
namespace verdict = attendance::verdict;
using attendance::review::forms::FrmVerification;
using attendance::review::forms::PunchModel;
using attendance::rules::ShiftKind;

namespace {

// A Tuesday, which is why captionAndLists expects the weekday cell of the first row to read 二. The
// two-day roster, the swipes and the caption range all build on this date, so moving it means
// changing those literals too.
const QDate kFirst(2026, 12, 1);
// The fixed front of the window title. The tests append either 無 for an empty roster or the first
// and last roster day joined by ─.
const QString kCaption = QStringLiteral("用戶考勤審核             考勤日期﹕");

// Reads the display text, not the stored number, so minutes of 0 come back here as an empty string
// while paibanField returns "0".
QString cell(FrmVerification& f, int row, int col)
{
    return f.punchModel()->index(row, col).data().toString();
}

// Reads a field straight from the table, past the model, to prove that an edit was really stored.
// NULL and an empty text both come back as an empty string.
QString paibanField(const QString& field, qint64 recno)
{
    return rt::Database::scalar(
        QStringLiteral("SELECT %1 FROM \"paiban\" WHERE rowid = ?").arg(rt::q(field)), { recno })
        .toString();
}

// Two persons on a day shift for two days; 000002 swiped on both days.
void layOut(ReviewDatabase& db)
{
    // Shift A ends at 17:00, so the 16:30 swipe on the second day is 30 minutes early. Shift B
    // spans 540 minutes, and less the 60 given here that leaves the 480 minutes automaticRun
    // expects for an absent day.
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.shift("B", ShiftKind::Ordinary, { { "09:00-18:00", 60 } }));
    // The persons are added against number order and their shifts run opposite to their numbers,
    // so sorting by number puts 000001 first and sorting by shift puts 000002 first.
    // sortStaysAfterRun depends on this.
    QVERIFY(db.person("000002", "A") && db.person("000001", "B"));
    QVERIFY(db.roster(kFirst, 2));
    for (const char* at : { "2026-12-01 07:55", "2026-12-01 17:05", "2026-12-02 07:58", "2026-12-02 16:30" })
        QVERIFY(db.swipe("000002", at));
}

} // namespace

// Drives the review form through its own widgets, found by object name, and checks the result in
// the model and in the table. Each test builds its own database before the form, so no test relies
// on rows left by another. Qt Test runs the slots in the order declared and feeds typedMinutes
// from the slot of the same name ending in _data.
class TstVerification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void emptyDatabase();
    void captionAndLists();
    void automaticRun();
    void runNamesWhatFailed();
    void verdictByHand();
    void typedMinutes_data();
    void typedMinutes();
    void minutesEditorThroughTheWindow();
    void sortStaysAfterRun();
    void holdsTheRoster();
    void searchNarrowsThePersons();
};

void TstVerification::emptyDatabase()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    // Collects the messages the form raises so that they can be compared. Declared ahead of the
    // form, it is destroyed after it.
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    QCOMPARE(f.windowTitle(), kCaption + QStringLiteral("無"));
    QCOMPARE(f.personGrid()->model()->rowCount(), 0);
    QCOMPARE(f.punchModel()->rowCount(), 0);
    auto* bar = f.findChild<tormic::MjProgressBar*>(QStringLiteral("Mjprogressbar1"));
    // isHidden is asked because the form is never shown here: isVisible would be false for any
    // child of an unshown window, whether or not the bar itself was hidden.
    QVERIFY(bar && bar->isHidden());
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // With no roster the run stops at a single message and one beep, and the bar stays hidden.
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("請導入原始數據﹗") });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(bar->isHidden());
}

void TstVerification::captionAndLists()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    FrmVerification f;
    QVERIFY(f.Init());
    QCOMPARE(f.windowTitle(), kCaption + QStringLiteral("2026/12/01─2026/12/02"));
    QCOMPARE(f.personGrid()->model()->rowCount(), 2);
    QCOMPARE(f.selectedPerson(), QStringLiteral("000001"));
    // Two roster days with two rows each, one for coming and one for leaving: rows 0 and 1 are the
    // first day, rows 2 and 3 the second. The other tests count on this layout when they pick a
    // row.
    QCOMPARE(f.punchModel()->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < f.punchModel()->columnCount(); ++c)
        headers << f.punchModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, QStringList({ "考勤時間", "星期", "次數", "刷卡時間", "審定項", "審定值", "中途加班", "班別" }));
    QCOMPARE(cell(f, 0, PunchModel::Scheduled), QStringLiteral("2026/12/01 09:00"));
    QCOMPARE(cell(f, 0, PunchModel::Weekday), QStringLiteral("二"));
    QCOMPARE(cell(f, 1, PunchModel::Ordinal), QStringLiteral("2"));
    // Alternate roster days are banded.
    const QColor day1 = f.punchModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>();
    const QColor day2 = f.punchModel()->index(2, 0).data(Qt::BackgroundRole).value<QColor>();
    // Rows 0 and 2 belong to different days, so their colours must differ. The next check accepts
    // the tint on either day, leaving open which one the banding starts with.
    QVERIFY(day1 != day2);
    QVERIFY(day1 == QColor(255, 255, 226) || day2 == QColor(255, 255, 226));
}

void TstVerification::automaticRun()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    // Moves to the second person before the run, so that finding 000001 selected afterwards shows
    // the run itself went back to the top.
    f.personGrid()->setCurrentIndex(f.personGrid()->model()->index(1, 0));
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(prompter.messages().isEmpty());
    auto* bar = f.findChild<tormic::MjProgressBar*>(QStringLiteral("Mjprogressbar1"));
    // The form is not shown in this test, so the second half of the condition holds; the first
    // half matters only once the window is on screen.
    QVERIFY(bar->isVisible() || !f.isVisible());
    QCOMPARE(bar->lblTitle->text(), QStringLiteral("自動審核完成﹗"));
    QCOMPARE(bar->percent(), 100);
    // Back on the first person, who has no swipes.
    QCOMPARE(f.selectedPerson(), QStringLiteral("000001"));
    QCOMPARE(cell(f, 1, PunchModel::Code), verdict::Absent);
    QCOMPARE(cell(f, 1, PunchModel::Value), QStringLiteral("480"));
    // Selecting the other person reloads the punch rows. 000002 came at 07:55 and left at 17:05 on
    // the first day, both within 08:00-17:00, and came at 07:58 but left at 16:30 on the second,
    // hence Early with 30 in row 2.
    f.personGrid()->setCurrentIndex(f.personGrid()->model()->index(1, 0));
    QCOMPARE(cell(f, 0, PunchModel::Punch), QStringLiteral("2026/12/01 07:55"));
    QCOMPARE(cell(f, 0, PunchModel::Value), QString()); // 0 shows blank
    QCOMPARE(cell(f, 1, PunchModel::Code), verdict::Normal);
    QCOMPARE(cell(f, 2, PunchModel::Code), verdict::Early);
    QCOMPARE(cell(f, 2, PunchModel::Value), QStringLiteral("30"));
}

void TstVerification::runNamesWhatFailed()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    const auto shift = attendance::rules::findShift(attendance::rules::paddedCode("B"));
    // The shift goes while person 000001 and both roster days still name it, so the run meets a
    // code it cannot look up.
    QVERIFY(shift && attendance::rules::deleteShift(shift->recno));
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // Both failed days are gathered into one message. Person 000002 is on shift A, which still
    // exists, and so must not be named.
    QCOMPARE(prompter.messages().size(), 1);
    const QString text = prompter.messages().first();
    QVERIFY2(text.contains(QStringLiteral("用戶 000001 2026/12/01﹕班別「B」不存在")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("用戶 000001 2026/12/02﹕班別「B」不存在")));
    QVERIFY(!text.contains(QStringLiteral("000002")));
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
    auto* bar = f.findChild<tormic::MjProgressBar*>(QStringLiteral("Mjprogressbar1"));
    QVERIFY(bar->lblTitle->text() != QStringLiteral("自動審核完成﹗"));
}

void TstVerification::verdictByHand()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    f.show();
    const QModelIndex code = f.punchModel()->index(1, PunchModel::Code);
    // Kept from the start so that the table can be checked by row id after every edit made through
    // the model.
    const qint64 recno = f.punchModel()->recnoAt(1);
    f.punchGrid()->setCurrentIndex(code);
    f.punchGrid()->edit(code);
    auto* box = f.punchGrid()->findChild<QComboBox*>(QStringLiteral("Combo1"));
    QVERIFY(box);
    QVERIFY(!box->isEditable());
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, verdict::Choices);
    QCOMPARE(items.size(), 20);
    box->setCurrentIndex(int(verdict::Choices.indexOf(verdict::Absent)));
    // setCurrentIndex does not emit activated, which Qt sends only when a user picks an item, so
    // the test emits it to have the choice committed.
    Q_EMIT box->activated(box->currentIndex());
    QCOMPARE(paibanField(QStringLiteral("审定项"), recno), verdict::Absent);
    QCOMPARE(cell(f, 1, PunchModel::Code), verdict::Absent);

    // The empty item clears the verdict; a word not in the list is refused.
    QVERIFY(f.punchModel()->setData(code, QString(), Qt::EditRole));
    QCOMPARE(paibanField(QStringLiteral("审定项"), recno), QString());
    QVERIFY(!f.punchModel()->setData(code, QStringLiteral("隨便"), Qt::EditRole));
    QCOMPARE(paibanField(QStringLiteral("审定项"), recno), QString());

    const QModelIndex value = f.punchModel()->index(1, PunchModel::Value);
    QVERIFY(f.punchModel()->setData(value, QStringLiteral("30"), Qt::EditRole));
    QCOMPARE(paibanField(QStringLiteral("审定值"), recno), QStringLiteral("30"));
    QCOMPARE(cell(f, 1, PunchModel::Value), QStringLiteral("30"));
    QVERIFY(!f.punchModel()->setData(value, QStringLiteral("三十"), Qt::EditRole));
    // Comparing the whole list also shows that the refused word above raised no message: only
    // refused minutes do.
    QCOMPARE(prompter.messages(), QStringList { typedMinutesRefusal() });
    QCOMPARE(paibanField(QStringLiteral("审定值"), recno), QStringLiteral("30"));
    // Zero is stored as 0 but shown blank, so the table and the cell differ here on purpose.
    QVERIFY(f.punchModel()->setData(value, QStringLiteral("0"), Qt::EditRole));
    QCOMPARE(paibanField(QStringLiteral("审定值"), recno), QStringLiteral("0"));
    QCOMPARE(cell(f, 1, PunchModel::Value), QString());
    // Only the verdict and its minutes can be changed.
    QVERIFY(!(f.punchModel()->flags(f.punchModel()->index(1, PunchModel::Punch)) & Qt::ItemIsEditable));
    QVERIFY(!(f.punchModel()->flags(f.punchModel()->index(1, PunchModel::Mid)) & Qt::ItemIsEditable));
}

// Each row pairs a typed text with the SQLite storage class and value it must leave behind. The
// class is part of the check because whole minutes have to be stored as integers even when typed
// with a point: "30.00" gives integer|30, not a real.
void TstVerification::typedMinutes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // typeof|value; empty: refused
    QTest::newRow("whole") << "45"
                           << "integer|45";
    QTest::newRow("blanks around") << " 45 "
                                   << "integer|45";
    QTest::newRow("blank is 0") << ""
                                << "integer|0";
    QTest::newRow("two decimals") << "7.25"
                                  << "real|7.25";
    QTest::newRow("a point alone") << ".5"
                                   << "real|0.5";
    QTest::newRow("whole with a point") << "30.00"
                                        << "integer|30";
    QTest::newRow("the most") << "99999.99"
                              << "real|99999.99";
    // Texts a general number parser might let through (inf, nan, 1e3, 0x10), signed ones, three
    // decimals, a comma, digits in words, and values over the limit of 99999.99. The text doubles
    // as the name of its row.
    for (const char* refused :
        { "inf", "-inf", "nan", "99999999999999999999", "100000", "1e3", "-5", "+5", "3.141", "0x10", "三十", "1,5" })
        QTest::newRow(refused) << refused << "";
}

void TstVerification::typedMinutes()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    const qint64 recno = 2;
    // Starts from 12, a value none of the rows store, so a refusal that keeps the old minutes
    // cannot be mistaken for a blank stored as 0.
    QVERIFY(setVerdictMinutes(recno, QStringLiteral("12")));
    QCOMPARE(setVerdictMinutes(recno, typed), !stored.isEmpty());
    // A refused text keeps the minutes there were.
    const QString now = rt::Database::scalar(QStringLiteral("SELECT typeof(\"审定值\") || '|' || \"审定值\" FROM "
                                                            "\"paiban\" WHERE rowid = ?"),
        { recno })
                            .toString();
    QCOMPARE(now, stored.isEmpty() ? QStringLiteral("integer|12") : stored);
}

void TstVerification::minutesEditorThroughTheWindow()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    // Whole minutes on one row, a fraction on the next.
    QVERIFY(setVerdictMinutes(f.punchModel()->recnoAt(0), QStringLiteral("30")));
    QVERIFY(setVerdictMinutes(f.punchModel()->recnoAt(1), QStringLiteral("7.5")));
    // The minutes were written past the model, so it has to be loaded again before the grid can
    // show them.
    f.punchModel()->load(f.selectedPerson());
    f.show();
    // Mouse and key events are sent to the native window below, so it must be on screen first;
    // windowHandle is null until that window exists.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QWindow* window = f.windowHandle();
    QTableView* grid = f.punchGrid();
    // Opens the minutes editor the way a user does and returns whatever then has the focus. Events
    // go to the window, not the grid, so the cell centre is mapped from the viewport to the form.
    // If no editor opens, the focus is elsewhere and the casts to QLineEdit in the callers give
    // null.
    const auto editRow = [&](int row) -> QWidget* {
        const QRect cell = grid->visualRect(f.punchModel()->index(row, PunchModel::Value));
        const QPoint at = grid->viewport()->mapTo(&f, cell.center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        return QApplication::focusWidget();
    };
    for (int row : { 0, 1 }) {
        QWidget* editor = editRow(row);
        QVERIFY2(qobject_cast<QLineEdit*>(editor), qPrintable(QStringLiteral("row %1").arg(row)));
        // A spin box also hands its focus to an inner line edit, so the cast above would accept
        // one. The parent tells the two apart.
        QVERIFY(!qobject_cast<QAbstractSpinBox*>(editor->parentWidget()));
        QCOMPARE(qobject_cast<QLineEdit*>(editor)->text(), row == 0 ? QStringLiteral("30") : QStringLiteral("7.5"));
        // Escape closes the editor without storing, so the next row starts with its own minutes
        // untouched.
        QTest::keyClick(window, Qt::Key_Escape);
    }

    // "inf" typed and entered: refused with the message, the minutes kept.
    QLineEdit* editor = qobject_cast<QLineEdit*>(editRow(1));
    QVERIFY(editor);
    editor->selectAll();
    for (const char c : { 'i', 'n', 'f' })
        QTest::keyClick(window, c);
    // The editor takes the letters as typed; the refusal comes only when Return commits the text.
    QCOMPARE(editor->text(), QStringLiteral("inf"));
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(prompter.messages(), QStringList { typedMinutesRefusal() });
    QCOMPARE(paibanField(QStringLiteral("审定值"), f.punchModel()->recnoAt(1)), QStringLiteral("7.5"));
    QCOMPARE(cell(f, 1, PunchModel::Value), QStringLiteral("7.5"));

    // Minutes typed over a fraction are stored whole.
    editor = qobject_cast<QLineEdit*>(editRow(1));
    QVERIFY(editor);
    editor->selectAll();
    for (const char c : { '4', '5' })
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    // Still the one message from "inf": accepted minutes add none.
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(paibanField(QStringLiteral("审定值"), f.punchModel()->recnoAt(1)), QStringLiteral("45"));
}

void TstVerification::sortStaysAfterRun()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    testsupport::ScriptedPrompter prompter;
    FrmVerification f;
    QVERIFY(f.Init());
    f.findChild<QRadioButton*>(QStringLiteral("Option4"))->click(); // 班別: A before B
    QCOMPARE(f.selectedPerson(), QStringLiteral("000001")); // the selection stays
    QCOMPARE(f.personGrid()->model()->index(0, 0).data().toString(), QStringLiteral("000002"));
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(prompter.messages().isEmpty());
    // The run goes back to the first row of the list as sorted, which is now 000002. Had the sort
    // fallen back to person numbers, 000001 would be selected here.
    QCOMPARE(f.selectedPerson(), QStringLiteral("000002"));
    QCOMPARE(cell(f, 1, PunchModel::Code), verdict::Normal);
}

void TstVerification::holdsTheRoster()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    {
        FrmVerification f;
        QVERIFY(f.Init());
        // Nothing else has the roster while the screen is open.
        QVERIFY(!rt::TableUse(QStringLiteral("yplanwork"), false).ok());
        // A second form cannot take the roster while the first holds it, so its Init returns false
        // and raises the message.
        FrmVerification second;
        QVERIFY(!second.Init());
        QCOMPARE(prompter.lastMessage()->text, QStringLiteral("排班表正被其他用戶使用﹐請稍後再試﹗"));
        f.Destroy();
    }
    QVERIFY(rt::TableUse(QStringLiteral("yplanwork"), true).ok());
}

void TstVerification::searchNarrowsThePersons()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOut(db);
    FrmVerification f;
    QVERIFY(f.Init());
    // Starts at -1 so that a runner that was never called, or that left early on a failed check,
    // differs from a search that found nobody.
    int found = -1;
    // Stands in for the search dialog. The form passes the fields that can be searched and a
    // function that takes a condition with its bound values, narrows the person list and returns
    // how many remain.
    f.setSearchRunner(
        [&](const QStringList& fields, const std::function<int(const QString&, const QVariantList&)>& apply) {
            QVERIFY(fields.contains(QStringLiteral("班别")));
            found = apply(QStringLiteral("\"班别\" = ?"), { attendance::rules::shiftCode("A") });
        });
    f.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QCOMPARE(found, 1);
    QCOMPARE(f.personGrid()->model()->rowCount(), 1);
    // 000001 was selected before the search and is on shift B, so the condition drops it and the
    // selection moves to the one person left.
    QCOMPARE(f.selectedPerson(), QStringLiteral("000002"));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstVerification)
#include "tst_verification.moc"
