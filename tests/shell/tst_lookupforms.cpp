/*
 * Runs the three list editors through the interface of their common base, FrmLookupList. Values
 * are entered the way the form takes them: press cmdNew, fill the edit box, leave it, and the
 * leaving is what stores the text. Focus changes are sent as events straight to the widgets, so
 * the forms need not be shown or active. The tests then compare the list box, the edit box, the
 * state of cmdDelete and the recorded messages, and in one place the table itself.
 */
#include "shell/forms/lookupforms.h"
#include "tests/shell/peoplefixture.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <memory>

using shell::forms::FrmLookupList;

namespace {

// Maps the screen name of a data row to its form. A name other than "xueli" or "zhiwu" yields
// FrmRylb, so a misspelt one shows up only in the later comparisons.
std::unique_ptr<FrmLookupList> make(const QString& screen)
{
    if (screen == QLatin1String("xueli"))
        return std::make_unique<shell::forms::FrmXueli>();
    if (screen == QLatin1String("zhiwu"))
        return std::make_unique<shell::forms::FrmZhiwu>();
    return std::make_unique<shell::forms::FrmRylb>();
}

// Returns the texts in the order shown, so the comparisons cover the position of an entry as well
// as its presence.
QStringList listed(FrmLookupList& f)
{
    QStringList out;
    auto* list = f.findChild<QListWidget*>(QStringLiteral("lstValues"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QLineEdit* edit(FrmLookupList& f)
{
    return f.findChild<QLineEdit*>(QStringLiteral("txtValue"));
}

// sendEvent delivers at once, so the text has been handled by the time this returns and the caller
// can check the list directly.
void leaveEdit(FrmLookupList& f)
{
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit(f), &out);
}

// The list receives the focus, which offers "刪除" again.
void enterList(FrmLookupList& f)
{
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(f.findChild<QListWidget*>(QStringLiteral("lstValues")), &in);
}

void click(FrmLookupList& f, const char* name)
{
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// cmdNew has to come first. Without it, the text would be taken as a change to the current row,
// which is how deleteAndRename renames an entry.
void typeNew(FrmLookupList& f, const QString& value)
{
    click(f, "cmdNew");
    edit(f)->setText(value);
    leaveEdit(f);
}

} // namespace

class TestLookupForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void editorsOfTheThreeLists_data();
    void editorsOfTheThreeLists();
    void deleteAndRename();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

// The captions are in traditional characters and the duplicate messages in simplified ones. The
// strings are compared exactly, so they must stay as they are.
void TestLookupForms::editorsOfTheThreeLists_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("duplicate");
    QTest::newRow("xueli") << "xueli"
                           << "frmXueli"
                           << "學歷設置"
                           << "學歷﹕"
                           << "学历已经存在，请重新输入！";
    QTest::newRow("zhiwu") << "zhiwu"
                           << "frmZhiwu"
                           << "職稱設置"
                           << "職稱﹕"
                           << "职务已经存在，请重新输入！";
    QTest::newRow("rylb") << "rylb"
                          << "frmRylb"
                          << "人員類別設置"
                          << "人員類別﹕"
                          << "人员类别已经存在，请重新输入！";
}

void TestLookupForms::editorsOfTheThreeLists()
{
    QFETCH(QString, screen);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, duplicate);
    auto f = make(screen);
    QVERIFY(f->Init());
    QCOMPARE(f->objectName(), form);
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblValue"))->text(), label);
    // Right after Init the delete button is enabled although the list is still empty; leaving the
    // edit box is what turns it off, as checked further down.
    QVERIFY(f->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->isEnabled());

    typeNew(*f, QStringLiteral("甲"));
    typeNew(*f, QStringLiteral("乙"));
    typeNew(*f, QStringLiteral("   ")); // an empty new row is not added
    QCOMPARE(listed(*f), QStringList({ "甲", "乙" }));
    QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->isEnabled());
    typeNew(*f, QStringLiteral("甲"));
    QCOMPARE(listed(*f), QStringList({ "甲", "乙" }));
    // This is the only message so far, so the blank entry above was dropped silently.
    QCOMPARE(m_p->messages(), QStringList { duplicate });
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("提示"));
    // The refusal is also left on the form as the property `lerror`, read here by name.
    QVERIFY(f->property("lerror").toBool());
    // The current row is the one before the refused one, and it is selected.
    QCOMPARE(edit(*f)->text(), QStringLiteral("乙"));
    QCOMPARE(f->findChild<QListWidget*>(QStringLiteral("lstValues"))->currentItem()->text(), QStringLiteral("乙"));
    // The refused and the blank row must be missing from the table too, not just from the list
    // box. The screen name serves as table name, and rowid gives the order of insertion.
    QCOMPARE(
        column(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(rt::q(shell::lookupDef(screen)->field), screen)),
        QStringList({ "甲", "乙" }));
}

void TestLookupForms::deleteAndRename()
{
    auto f = make(QStringLiteral("xueli"));
    QVERIFY(f->Init());
    for (const QString& v : { QStringLiteral("大學"), QStringLiteral("高中"), QStringLiteral("碩士") })
        typeNew(*f, v);
    auto* list = f->findChild<QListWidget*>(QStringLiteral("lstValues"));
    // Picking an entry makes its row current.
    list->setCurrentRow(1);
    // Setting the current row by code does not emit itemClicked, so the signal a real click would
    // give is emitted by hand.
    Q_EMIT list->itemClicked(list->item(1));
    QCOMPARE(edit(*f)->text(), QStringLiteral("高中"));
    edit(*f)->setText(QStringLiteral("中專"));
    leaveEdit(*f);
    // The renamed entry keeps its second place; it is neither moved to the end nor added as a new
    // one.
    QCOMPARE(listed(*f), QStringList({ "大學", "中專", "碩士" }));
    // "刪除" is off once the edit box was left, until the list is entered.
    QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->isEnabled());
    enterList(*f);
    // Deleting makes the row before current.
    click(*f, "cmdDelete");
    // Row 2 of 3 is gone, so the current row falls back to 大學, the first.
    QCOMPARE(listed(*f), QStringList({ "大學", "碩士" }));
    QCOMPARE(edit(*f)->text(), QStringLiteral("大學"));
    // The first row deleted: the first remaining becomes current.
    enterList(*f);
    click(*f, "cmdDelete");
    QCOMPARE(edit(*f)->text(), QStringLiteral("碩士"));
    // An entry changed to an empty text is deleted.
    edit(*f)->setText(QString());
    // 碩士 is the last entry left. Leaving the box empty deletes it, and the form has to cope with
    // having no current row.
    leaveEdit(*f);
    QCOMPARE(listed(*f), QStringList());
    QCOMPARE(edit(*f)->text(), QString());
    // No message at all was recorded: renaming, both deletions and the emptied entry go through
    // without one.
    QCOMPARE(m_p->messages(), QStringList());
}

QTEST_MAIN(TestLookupForms)
#include "tst_lookupforms.moc"
