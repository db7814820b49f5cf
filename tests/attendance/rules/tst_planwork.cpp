/*
 * Exercises the shift list form: the texts in its grid, and adding and deleting through its menu
 * actions. Shifts are put in the table before the form is built, and a replaceable dialog runner,
 * menu chooser and prompter supply the user's part, so no test waits for input. Results are read
 * from the grid's model and, for deletions, from the record count as well.
 */
#include "attendance/rules/forms/addshift.h"
#include "attendance/rules/forms/planwork.h"
#include "attendance/rules/shifts.h"
#include "rulesfixture.h"

#include "platform/tormic/mjapplication.h"
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTableView>

#include <QTest>

using namespace attendance::rules;
using attendance::rules::forms::FrmBanbieadd;
using attendance::rules::forms::FrmPlanwork;

namespace {

// Stores a shift with one period, 08:00 to 17:00. The overtime text is set after encodeShift() so
// that it replaces whatever the encoding produced. A failing QVERIFY returns from this helper
// only, so the calling test carries on with its next line.
void addShift(const QString& code, const QString& overtimeKind = QStringLiteral("0-0-0"))
{
    ShiftInput in;
    in.code = code;
    in.description = QStringLiteral("普通班");
    in.period[0].start = QTime(8, 0);
    in.period[0].end = QTime(17, 0);
    ShiftRow row = encodeShift(in);
    row.overtimeKind = overtimeKind;
    QVERIFY(appendShift(row));
}

// Reads one column through the model's display data, top to bottom, so the tests compare the texts
// the user sees and also their order.
QStringList column(FrmPlanwork& form, int col)
{
    QStringList out;
    QAbstractItemModel* m = form.grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

} // namespace

class TstPlanwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Activating a screen creates the application object; it goes before the QApplication does.
    void cleanupTestCase() { tormic::releaseApp(); }
    void showsTheStoredTexts();
    void addsThroughTheDialog();
    void cancelledDialogChangesNothing();
    void deletesAfterAsking();
    void deleteOnAnEmptyListStillAsks();
    void popupOffersBothEntries();
};

// Codes appear as stored, padded with blanks to four characters, so "A" is compared as "A   ". The
// first row is current as soon as the form opens, which the delete test relies on.
void TstPlanwork::showsTheStoredTexts()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addShift(QStringLiteral("A"), QStringLiteral("1-0-0"));
    addShift(QStringLiteral("B"));
    FrmPlanwork form;
    QCOMPARE(form.windowTitle(), QStringLiteral("班別設置（二十四小時制）"));
    QAbstractItemModel* m = form.grid()->model();
    QCOMPARE(m->columnCount(), 10);
    QCOMPARE(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("加班標記"));
    QCOMPARE(m->headerData(9, Qt::Horizontal).toString(), QStringLiteral("直接加班"));
    QCOMPARE(column(form, 0), (QStringList { "A   ", "B   " }));
    QCOMPARE(column(form, 5), (QStringList { "1-0-0", "0-0-0" }));
    QCOMPARE(column(form, 3), (QStringList { "", "" }));
    QCOMPARE(column(form, 8), (QStringList { "N-N-N", "N-N-N" }));
    QCOMPARE(form.grid()->currentIndex().row(), 0);
    QVERIFY(form.grid()->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TstPlanwork::addsThroughTheDialog()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addShift(QStringLiteral("A"));
    FrmPlanwork form;
    // The runner receives the dialog in place of a user: it types the code and confirms. Menu
    // entry 1 then leads to the same result as a real dialog, and the new row becomes the current
    // one.
    form.setDialogRunner([](FrmBanbieadd& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Z"));
        d.confirm();
    });
    form.gridpop(1);
    QCOMPARE(column(form, 0), (QStringList { "A   ", "Z   " }));
    QCOMPARE(form.grid()->currentIndex().row(), 1);
}

void TstPlanwork::cancelledDialogChangesNothing()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addShift(QStringLiteral("A"));
    addShift(QStringLiteral("B"));
    FrmPlanwork form;
    form.grid()->setCurrentIndex(form.grid()->model()->index(1, 0));
    // A runner that returns without confirming acts as a cancel. The selection was moved to row 1
    // beforehand to show that it is kept and not reset to the first row.
    form.setDialogRunner([](FrmBanbieadd&) {});
    form.gridadd();
    QCOMPARE(column(form, 0).size(), 2);
    QCOMPARE(form.grid()->currentIndex().row(), 1);
}

// Entry 2 of the menu asks before it deletes. Each answer is queued before the call that asks for
// it. "No" leaves both rows, while "yes" removes the current row, A. The record count stays at 2
// because the deleted row is only marked.
void TstPlanwork::deletesAfterAsking()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addShift(QStringLiteral("A"));
    addShift(QStringLiteral("B"));
    testsupport::ScriptedPrompter prompter;
    FrmPlanwork form;
    prompter.answer(rt::ID_NO);
    form.gridpop(2);
    QCOMPARE(prompter.messages(), QStringList { "確定要刪除此條班別嗎﹖" });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_YESNO + rt::MB_ICONQUESTION);
    QCOMPARE(prompter.beeps, 1);
    QCOMPARE(column(form, 0).size(), 2);

    prompter.answer(rt::ID_YES);
    form.griddelete();
    QCOMPARE(column(form, 0), QStringList { "B   " });
    QCOMPARE(rt::Database::recordCount(QStringLiteral("planwork")), 2);
    // The code is free again at once; the new row goes to the end.
    addShift(QStringLiteral("A"));
    // The row was added behind the form's back, so the grid has to be reloaded before it can show
    // it.
    form.refreshGrid();
    QCOMPARE(column(form, 0), (QStringList { "B   ", "A   " }));
}

// The question comes before any check for a current row. Answering "yes" with nothing to delete
// must pass without a second message.
void TstPlanwork::deleteOnAnEmptyListStillAsks()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    FrmPlanwork form;
    prompter.answer(rt::ID_YES);
    form.griddelete();
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("planwork")), 0);
}

void TstPlanwork::popupOffersBothEntries()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    FrmPlanwork form;
    QStringList offered;
    form.setChooser([&](const QStringList& entries, const QPoint&) {
        offered = entries;
        return 0;
    });
    form.resize(600, 300);
    form.show();
    // Mouse events are sent only once the window is exposed, and they go to the viewport, which is
    // the widget that receives clicks in an item view.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A click below the last row opens the menu; closing it does nothing.
    QTest::mouseClick(form.grid()->viewport(), Qt::RightButton, {}, QPoint(20, 150));
    QCOMPARE(offered, (QStringList { "增加班別", "刪除班別" }));
    QVERIFY(prompter.messages().isEmpty());
}

QTEST_MAIN(TstPlanwork)
#include "tst_planwork.moc"
