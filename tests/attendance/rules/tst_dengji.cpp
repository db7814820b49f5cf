/*
 * Tests the registration screen, which joins a grid of persons who have a shift to numbered pages
 * of leave and overtime records in dengji. The persons have to be in the database before Init(),
 * which loads them. Command1 adds a record for the selected person on the active page, Command2
 * asks and then deletes the current one, and Command4 runs the search. Edits go through the page's
 * model and reach the table at once, so the tests read them back with SQL as well as through the
 * model.
 */
#include "attendance/rules/forms/dengji.h"
#include "rulesfixture.h"

#include "platform/tormic/mjapplication.h"
#include <QPushButton>
#include <QTableView>

#include <QTest>

using namespace attendance::rules;
using attendance::rules::forms::FrmDengji;
using attendance::rules::forms::RegistrationModel;

namespace {

// Adds the shift before the person who names it, and only if it is not there yet, so that several
// persons can share one. A QVERIFY that fails here leaves this helper but not the test that called
// it.
void addPerson(const QString& id, const QString& name, const QString& jobNumber, const QString& shift)
{
    if (!shift.isEmpty())
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO planwork (\"班别\") SELECT ? WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM planwork WHERE \"班别\" = ?)"),
            { shift, shift }));
    // Qt binds a null QString as SQL NULL, so a person without a shift is given an empty text
    // instead.
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"用户工号\", \"班别\") VALUES (?, ?, ?, ?)"),
        { id, name, jobNumber, shift.isNull() ? QStringLiteral("") : shift }));
}

QPushButton* button(FrmDengji& f, const char* name)
{
    return f.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Pages are numbered from 1, rows and columns from 0.
QString cell(FrmDengji& f, int page, int row, int col)
{
    return f.pageModel(page)->index(row, col).data().toString();
}

// Goes the way a grid editor does and hands back the model's answer, so a refused value shows as
// false.
bool edit(FrmDengji& f, int page, int row, int col, const QString& value)
{
    return f.pageModel(page)->setData(f.pageModel(page)->index(row, col), value, Qt::EditRole);
}

} // namespace

class TstDengji : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Activating a screen creates the application object; it goes before the QApplication does.
    void cleanupTestCase() { tormic::releaseApp(); }
    void nobodyWithAShift();
    void listsPersonsWithAShift();
    void addsOnTheActivePage();
    void lengthFollowsTheTimes();
    void deletesAfterAsking();
    void searchNarrowsThePersons();
};

void TstDengji::nobodyWithAShift()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("J1"), QString());
    FrmDengji f;
    QVERIFY(f.Init());
    QCOMPARE(f.windowTitle(), QStringLiteral("用戶請假登記"));
    QCOMPARE(f.personGrid()->model()->rowCount(), 0);
    // Without a person there is nobody to add a record for, so adding and deleting are disabled.
    // The search stays open.
    QVERIFY(!button(f, "Command1")->isEnabled());
    QVERIFY(!button(f, "Command2")->isEnabled());
    QVERIFY(button(f, "Command4")->isEnabled());
    QCOMPARE(f.pageModel(1)->rowCount(), 0);
    // The approvers include persons without a shift.
    QCOMPARE(f.approvers(), QStringList { "甲" });
}

void TstDengji::listsPersonsWithAShift()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    // The persons are added out of order, so finding 000001 first below proves the sorting. The
    // codes have the blanks that fill them up to four places.
    addPerson(QStringLiteral("000002"), QStringLiteral("乙"), QStringLiteral("A1"), QStringLiteral("B   "));
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    addPerson(QStringLiteral("000003"), QStringLiteral("丙"), QStringLiteral("M5"), QString());
    FrmDengji f;
    QVERIFY(f.Init());
    QAbstractItemModel* m = f.personGrid()->model();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("000001"));
    QCOMPARE(f.selectedPerson(), QStringLiteral("000001"));
    QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("班別"));
    // Another order puts 000002 on top, the reverse of the order on opening.
    f.sortBy(1);
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("000002"));
    QCOMPARE(f.activePage(), 1);
    QCOMPARE(f.pageModel(1)->columnCount(), 8);
    QCOMPARE(f.pageModel(2)->columnCount(), 7);
    QCOMPARE(f.pageModel(2)->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("審核人"));
}

void TstDengji::addsOnTheActivePage()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    FrmDengji f;
    QVERIFY(f.Init());
    // The page decides the type of a new record: added on page 2 it is overtime, with a length of
    // 0, and page 1 stays empty.
    f.activatePage(2);
    button(f, "Command1")->click();
    QCOMPARE(f.pageModel(2)->rowCount(), 1);
    QCOMPARE(f.pageModel(1)->rowCount(), 0);
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"类型\", \"天数\" FROM dengji")),
        QStringList { "000001|甲|Z9|加班|0" });

    f.activatePage(1);
    button(f, "Command1")->click();
    // Page 1 covers several kinds of leave and starts a record as sick leave. The kind may change
    // to another leave but not to overtime, which would move the record to page 2.
    QCOMPARE(cell(f, 1, 0, RegistrationModel::Kind), QStringLiteral("病假"));
    QVERIFY(edit(f, 1, 0, RegistrationModel::Kind, QStringLiteral("婚假")));
    QVERIFY(!edit(f, 1, 0, RegistrationModel::Kind, QStringLiteral("加班")));
    // Showing the page again must still find the record after its change of kind.
    f.activatePage(1);
    QCOMPARE(f.pageModel(1)->rowCount(), 1);
    QCOMPARE(cell(f, 1, 0, RegistrationModel::Kind), QStringLiteral("婚假"));
    QVERIFY(edit(f, 1, 0, RegistrationModel::Approver, QStringLiteral("甲")));
    QVERIFY(edit(f, 1, 0, RegistrationModel::Reason, QStringLiteral("家事")));
    // There was no save step between the edits and this query.
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"审核人\", \"原因\" FROM dengji WHERE \"类型\" = '婚假'")),
        QStringList { "甲|家事" });
}

void TstDengji::lengthFollowsTheTimes()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    FrmDengji f;
    QVERIFY(f.Init());
    f.activatePage(3);
    button(f, "Command1")->click();
    QVERIFY(edit(f, 3, 0, RegistrationModel::Start, QStringLiteral("2026/03/04 08:30")));
    // Setting the start alone does not yet give a length.
    QCOMPARE(cell(f, 3, 0, RegistrationModel::Days), QStringLiteral("0"));
    // From 03/04 08:30 two whole days lead to 03/06 08:30; 9 hours more lead to 17:30, and 15
    // minutes remain.
    QVERIFY(edit(f, 3, 0, RegistrationModel::End, QStringLiteral("2026/03/06 17:45")));
    QCOMPARE(cell(f, 3, 0, RegistrationModel::Days), QStringLiteral("2"));
    QCOMPARE(cell(f, 3, 0, RegistrationModel::Hours), QStringLiteral("9"));
    QCOMPARE(cell(f, 3, 0, RegistrationModel::Minutes), QStringLiteral("15"));
    QCOMPARE(cell(f, 3, 0, RegistrationModel::End), QStringLiteral("2026/03/06 17:45"));
    // An end before the start is kept, with a zero length.
    QVERIFY(edit(f, 3, 0, RegistrationModel::End, QStringLiteral("2026/03/01 08:00")));
    // The end, 03/01, is now three days before the start. The length is held at zero and does not
    // go negative.
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"天数\", \"时数\", \"分数\" FROM dengji")), QStringList { "0|0|0" });
    // A text that is no date and time is refused with a message and changes nothing.
    QVERIFY(!edit(f, 3, 0, RegistrationModel::End, QStringLiteral("yesterday")));
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(cell(f, 3, 0, RegistrationModel::End), QStringLiteral("2026/03/01 08:00"));
    // The length is worked out from the two times, so it cannot be edited by itself.
    QVERIFY(!(f.pageModel(3)->flags(f.pageModel(3)->index(0, RegistrationModel::Days)) & Qt::ItemIsEditable));
}

void TstDengji::deletesAfterAsking()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    FrmDengji f;
    QVERIFY(f.Init());
    f.activatePage(4);
    // Nothing on the page: the question is still asked, and Yes deletes nothing.
    prompter.answer(rt::ID_YES);
    button(f, "Command2")->click();
    QCOMPARE(prompter.messages(), QStringList { "確實要刪除此條請假記錄嗎﹖" });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("刪除信息"));
    QCOMPARE(prompter.beeps, 1);

    // Three records, so that the middle one can be deleted and one remains on each side of it.
    button(f, "Command1")->click();
    button(f, "Command1")->click();
    button(f, "Command1")->click();
    QCOMPARE(f.pageModel(4)->rowCount(), 3);
    prompter.answer(rt::ID_NO);
    button(f, "Command2")->click();
    QCOMPARE(f.pageModel(4)->rowCount(), 3);
    // Taken before the deletion because rows move up: the record in row 2 will be in row 1
    // afterwards, and its record number is what still identifies it.
    const qint64 last = f.pageModel(4)->recnoAt(2);
    // The grid's current row decides which record goes.
    f.pageGrid(4)->setCurrentIndex(f.pageModel(4)->index(1, 0));
    prompter.answer(rt::ID_YES);
    button(f, "Command2")->click();
    QCOMPARE(f.pageModel(4)->rowCount(), 2);
    // The current row now holds the record that followed the deleted one, so a further delete
    // would act on that.
    QCOMPARE(f.pageModel(4)->recnoAt(f.pageGrid(4)->currentIndex().row()), last);
    // The page shows two, yet the table still counts three: a deleted record leaves the page but
    // not this count.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("dengji")), 3);
}

void TstDengji::searchNarrowsThePersons()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("Z9"), QStringLiteral("A   "));
    addPerson(QStringLiteral("000002"), QStringLiteral("乙"), QStringLiteral("A1"), QStringLiteral("A   "));
    FrmDengji f;
    QVERIFY(f.Init());
    // Starts at -1 so that a runner that was never called differs from a search with no match.
    int found = -1;
    // Replaces the search dialog. The screen hands over the fields that can be searched and a
    // function that applies a condition with its bound values and returns the number of persons
    // found.
    f.setSearchRunner(
        [&](const QStringList& fields, const std::function<int(const QString&, const QVariantList&)>& apply) {
            QVERIFY(fields.contains(QStringLiteral("用户姓名")));
            found = apply(QStringLiteral("\"用户姓名\" = ?"), { QStringLiteral("乙") });
        });
    button(f, "Command4")->click();
    QCOMPARE(found, 1);
    QCOMPARE(f.personGrid()->model()->rowCount(), 1);
    // The person selected before is no longer listed, so the selection has to move to the one that
    // is left.
    QCOMPARE(f.selectedPerson(), QStringLiteral("000002"));
}

QTEST_MAIN(TstDengji)
#include "tst_dengji.moc"
