/*
 * Opens the copy dialog on a temporary database and checks what its buttons leave in the parameter
 * tables. The source door 0002 is given values that differ from the defaults, so a copied value
 * can be told from an untouched one. The dialog takes its source from the constructor or, when
 * opened by name, from a property of its opener; target doors are picked in a list and groups of
 * parameters by check boxes. A door's number divided by four gives its controller, so the three
 * doors in use belong to three controllers.
 */
#include "devices/forms/copycs.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace rt;
using devices::FrmCopycs;
using testsupport::execOrFail;

namespace devices {
// Declared by hand for the last test; the namespace must match that of the definition, or linking
// fails.
void registerSubsystem();
}

namespace {

// Turns the query's value into text, so numbers are compared as strings such as "5" and a NULL
// reads as an empty string.
QString value(const QString& sql)
{
    return Database::scalar(sql).toString();
}

} // namespace

// Doors 0002 (the source), 0005 and 0009 in use; door 0000 is not.
class TestCopycs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db.reset(new testsupport::TempDatabase({ devices::declareParameterTables }));
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        // The numbers are given out of order, while the dialog has to list them in ascending
        // order.
        execOrFail(QStringLiteral("UPDATE door SET \"使用标记\" = 1 WHERE \"门编号\" IN ('0009', '0002', '0005')"));
        execOrFail(QStringLiteral("UPDATE door SET \"开门时间\" = 12 WHERE \"门编号\" = '0002'"));
        execOrFail(
            QStringLiteral("UPDATE timeduan SET \"开始时间\" = '07:30' WHERE \"门编号\" = '0002' AND \"编号\" = '01'"));
        // Controller 0000 serves door 0002, as 2 / 4 is 0. Rows 1 to 3 of this table are
        // controllers 0000 to 0002.
        execOrFail(QStringLiteral("UPDATE \"set\" SET \"时钟误差\" = 9 WHERE \"控制器编号\" = '0000'"));
        execOrFail(
            QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES ('0002', '2026-05-01', '01')"));
    }
    void cleanup()
    {
        m_prompter.reset();
        m_db.reset();
    }

    void openingListsDoorsAndTicksEveryBox();
    void okCopiesTheChosenBoxesToTheSelectedDoors();
    void aFailedCopyIsReportedAndChangesNothing();
    void cancelCloses();
    void openedByNameCopiesFromTheOpenersDoor();

private:
    static QListWidget* list(FrmCopycs& d) { return d.findChild<QListWidget*>(QStringLiteral("List1")); }
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestCopycs::openingListsDoorsAndTicksEveryBox()
{
    FrmCopycs dialog(QStringLiteral("0002"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("複製參數"));
    QListWidget* l = list(dialog);
    QCOMPARE(l->selectionMode(), QAbstractItemView::MultiSelection);
    QStringList numbers;
    for (int i = 0; i < l->count(); ++i)
        numbers << l->item(i)->text().left(4);
    // The source door is listed among the possible targets. It comes first by its number, which is
    // why item(0) can be compared with the source box below.
    QCOMPARE(numbers, (QStringList { "0002", "0005", "0009" }));
    QVERIFY(l->selectedItems().isEmpty());
    auto* source = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"));
    QVERIFY(source->isReadOnly());
    QCOMPARE(source->text(), l->item(0)->text());
    QVERIFY(source->text().startsWith(QStringLiteral("0002 0002#门")));
    const QStringList captions { "門參數", "時間段", "時間區", "假日管制", "應用群組", "控制器參數" };
    for (int i = 0; i < 6; ++i) {
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i + 1));
        QCOMPARE(box->text(), captions.at(i));
        QVERIFY(box->isChecked());
    }
}

void TestCopycs::okCopiesTheChosenBoxesToTheSelectedDoors()
{
    FrmCopycs dialog(QStringLiteral("0002"));
    dialog.show();
    list(dialog)->item(1)->setSelected(true); // 0005, controller 0001
    list(dialog)->item(2)->setSelected(true); // 0009, controller 0002
    // The boxes start ticked, so a click takes the tick away and leaves that group out of the
    // copy.
    dialog.findChild<QCheckBox*>(QStringLiteral("Check1"))->click(); // no door fields
    dialog.findChild<QCheckBox*>(QStringLiteral("Check4"))->click(); // no holidays
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("複製參數---完成﹗"));
    QVERIFY(dialog.isVisible()); // stays open with its choices
    QCOMPARE(list(dialog)->selectedItems().size(), 2);
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
    QVERIFY(m_prompter->shown.isEmpty());
    for (const char* door : { "0005", "0009" }) {
        const QString d = QString::fromLatin1(door);
        QCOMPARE(
            value(
                QStringLiteral("SELECT \"开始时间\" FROM timeduan WHERE \"门编号\" = '%1' AND \"编号\" = '01'").arg(d)),
            QStringLiteral("07:30"));
        // The source has 12 here; the targets keep their default 5 because Check1 is off.
        QCOMPARE(
            value(QStringLiteral("SELECT \"开门时间\" FROM door WHERE \"门编号\" = '%1'").arg(d)), QStringLiteral("5"));
    }
    // The one row is the source's own holiday; a copied one would add to the count.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM holiday1")), QStringLiteral("1"));
    // Controller parameters go to the controllers of the selected doors, so the source's 9 now
    // stands in three rows.
    QCOMPARE(value(QStringLiteral("SELECT group_concat(\"时钟误差\") FROM \"set\" WHERE rowid <= 3")),
        QStringLiteral("9,9,9"));
}

void TestCopycs::aFailedCopyIsReportedAndChangesNothing()
{
    // Makes the copy fail for one of its two targets: SQLite aborts the update of a time segment
    // of door 0009. A TEMP trigger disappears with its connection, so it does not reach other
    // tests.
    execOrFail(
        QStringLiteral("CREATE TEMP TRIGGER refuse_0009 BEFORE UPDATE ON main.timeduan WHEN NEW.\"门编号\" = '0009' "
                       "BEGIN SELECT RAISE(ABORT, '%1'); END")
            .arg(refusal(QStringLiteral("test"))));
    FrmCopycs dialog(QStringLiteral("0002"));
    dialog.show();
    list(dialog)->item(1)->setSelected(true);
    list(dialog)->item(2)->setSelected(true);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(m_prompter->messages(), QStringList { "複製參數失敗﹗目的門的參數都沒有改變。" });
    QCOMPARE(m_prompter->lastMessage()->type, MB_OK | MB_ICONEXCLAMATION);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("複製參數"));
    QVERIFY(dialog.isVisible());
    // The trigger lets door 0005 through, so 00:00 here shows that the copy is all or nothing: a
    // refusal at 0009 leaves the other target unchanged too.
    QCOMPARE(value(QStringLiteral("SELECT \"开始时间\" FROM timeduan WHERE \"门编号\" = '0005' AND \"编号\" = '01'")),
        QStringLiteral("00:00"));
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM holiday1")), QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("SELECT group_concat(\"时钟误差\") FROM \"set\" WHERE rowid <= 3")),
        QStringLiteral("9,0,0"));
}

void TestCopycs::cancelCloses()
{
    FrmCopycs dialog(QStringLiteral("0002"));
    dialog.show();
    list(dialog)->item(1)->setSelected(true);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The source has 12, so 5 shows that the selected door received nothing.
    QCOMPARE(value(QStringLiteral("SELECT \"开门时间\" FROM door WHERE \"门编号\" = '0005'")), QStringLiteral("5"));
}

void TestCopycs::openedByNameCopiesFromTheOpenersDoor()
{
    // Has to come before createForm(), which finds a form by its registered name.
    devices::registerSubsystem();
    QWidget editor;
    editor.setProperty("nodedoorid", QStringLiteral("0005"));
    // Declared after the editor, so on an early return the form is destroyed first, while its
    // opener still exists.
    std::unique_ptr<QWidget> form(tormic::createForm(QStringLiteral("copycs"), &editor));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("frmCopycs"));
    QVERIFY(form->isModal());
    QVERIFY(form->findChild<QLineEdit*>(QStringLiteral("Text1"))->text().startsWith(QStringLiteral("0005 ")));
    form.reset();
    QVERIFY(tormic::hasForm(QStringLiteral("baonao")));
}

QTEST_MAIN(TestCopycs)
#include "tst_copycs.moc"
