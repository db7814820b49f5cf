/*
 * Checks the column chooser FrmOutput, in which columns move between an available and a chosen
 * list and the confirmed choice comes back as one text in lcrevalue. The tests work the form
 * through its picker's lists and buttons, or with simulated mouse events for dragging, then read
 * both lists, the result code and the text. What matters throughout is order: the chosen list
 * keeps the order of adding, and that order becomes the returned text. Each test has its own
 * temporary program folder and scripted prompter.
 */
#include "payroll/forms/output.h"
#include "platform/tormic/mjpicker.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using payroll::forms::FrmOutput;

class TestOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keepsTheOrderOfAdding();
    void movedBackGoesToTheEnd();
    void cancelGivesNothing();
    void confirmNeedsAColumn();
    void draggingMovesTheItem();

private:
    static void pick(FrmOutput& f, const QStringList& names);
    static QStringList texts(QListWidget* list);
    // Gives null for a name the form does not have; callers use the result unchecked, so the name
    // must match exactly.
    QPushButton* button(FrmOutput& f, const char* name) { return f.findChild<QPushButton*>(QString::fromLatin1(name)); }
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // The order here is the starting order of the available list, which the tests compare against.
    const QStringList m_columns { "用户编号", "用户姓名", "迟到分数" };
};

void TestOutput::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
}

// Taken down in the reverse order of init().
void TestOutput::cleanup()
{
    m_prompter.reset();
    m_folder.reset();
}

// Selects the named items of the available list (and nothing else) and adds them.
void TestOutput::pick(FrmOutput& f, const QStringList& names)
{
    QListWidget* source = f.picker()->lstSource;
    for (int i = 0; i < source->count(); ++i)
        source->item(i)->setSelected(names.contains(source->item(i)->text()));
    f.picker()->cmdAdd->click();
}

QStringList TestOutput::texts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void TestOutput::keepsTheOrderOfAdding()
{
    FrmOutput f(m_columns);
    QCOMPARE(texts(f.picker()->lstSource), m_columns);
    // The columns are added one at a time as third, first, second, so the chosen list can match
    // only if it follows the order of adding and not that of the available list.
    pick(f, { "迟到分数" });
    pick(f, { "用户编号" });
    pick(f, { "用户姓名" });
    QCOMPARE(texts(f.picker()->lstSelected), QStringList({ "迟到分数", "用户编号", "用户姓名" }));
    button(f, "cmdOK")->click();
    // Confirming joins the chosen names with a comma and a blank.
    QCOMPARE(f.lcrevalue, QStringLiteral("迟到分数, 用户编号, 用户姓名"));
    QCOMPARE(f.result(), int(QDialog::Accepted));

    // Two chosen together keep their order in the available list; one column is its bare name.
    FrmOutput g(m_columns);
    // pick() merely marks items and adds them in one go, so the order of names in its argument has
    // no effect.
    pick(g, { "迟到分数", "用户编号" });
    QCOMPARE(texts(g.picker()->lstSelected), QStringList({ "用户编号", "迟到分数" }));
    FrmOutput h(m_columns);
    pick(h, { "用户姓名" });
    button(h, "cmdOK")->click();
    QCOMPARE(h.lcrevalue, QStringLiteral("用户姓名"));
}

void TestOutput::movedBackGoesToTheEnd()
{
    FrmOutput f(m_columns);
    f.picker()->cmdAddAll->click();
    QListWidget* chosen = f.picker()->lstSelected;
    // Item 0 is 用户编号. It goes back to the available list and is added again, so it ends up behind
    // the two that stayed: 用户姓名, 迟到分数, 用户编号.
    chosen->item(0)->setSelected(true);
    f.picker()->cmdRemove->click();
    QCOMPARE(texts(f.picker()->lstSource), QStringList { "用户编号" });
    pick(f, { "用户编号" });
    QCOMPARE(texts(chosen), QStringList({ "用户姓名", "迟到分数", "用户编号" }));
}

void TestOutput::cancelGivesNothing()
{
    FrmOutput f(m_columns);
    // Columns are chosen first, so that an empty lcrevalue afterwards is due to the cancel and not
    // to an empty choice.
    f.picker()->cmdAddAll->click();
    button(f, "cmdExit")->click();
    QCOMPARE(f.lcrevalue, QString());
    QCOMPARE(f.result(), int(QDialog::Rejected));
}

// cmdOK follows the chosen list: disabled while it is empty, enabled once columns are added,
// disabled again when the last one is taken back. cmdExit stays available with nothing chosen.
void TestOutput::confirmNeedsAColumn()
{
    FrmOutput f(m_columns);
    // The form must be shown here, because the later checks tell a refused close from an accepted
    // one by isVisible().
    f.show();
    QVERIFY(!button(f, "cmdOK")->isEnabled());
    QVERIFY(button(f, "cmdExit")->isEnabled());
    f.picker()->cmdAddAll->click();
    QVERIFY(button(f, "cmdOK")->isEnabled());
    f.picker()->cmdRemoveAll->click();
    QVERIFY(!button(f, "cmdOK")->isEnabled());
    // Moving everything over and back restores the starting order.
    QCOMPARE(texts(f.picker()->lstSource), m_columns);
    // Only the two buttons lead out.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    f.close();
    QVERIFY(f.isVisible());
    // Escape and close() are ignored without a message to the operator.
    QVERIFY(m_prompter->shown.isEmpty());
    button(f, "cmdExit")->click();
    QVERIFY(!f.isVisible());
}

void TestOutput::draggingMovesTheItem()
{
    // The drag cursor is on hand (any picture serves).
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The picture is stored before the form is made, so the file is there whenever the form looks
    // for it. The bytes are PNG although the name ends in .cur.
    QVERIFY(m_folder->write(QStringLiteral("bitmaps/dragmove.cur"), png));
    FrmOutput f(m_columns);
    f.show();
    // Item positions and mouse events are meaningful only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QListWidget* source = f.picker()->lstSource;
    QListWidget* chosen = f.picker()->lstSelected;
    // Outside a drag the lists show the ordinary pointer.
    const auto lists = std::initializer_list<QWidget*> { source, source->viewport(), chosen, chosen->viewport() };
    // WA_SetCursor is set on a widget that has a cursor of its own. The viewports are tested too,
    // since the pointer is over them and not over the list frame.
    for (QWidget* w : lists)
        QVERIFY(!w->testAttribute(Qt::WA_SetCursor));
    // The operator's mouse, through the window system.
    QWindow* window = f.windowHandle();
    // Item 1 is 用户姓名. Both points are converted to the form's coordinates because the events go to
    // its window, which passes them on to the widget under the pointer.
    const QPoint from = source->viewport()->mapTo(&f, source->visualItemRect(source->item(1)).center());
    const QPoint onto = chosen->viewport()->mapTo(&f, chosen->viewport()->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // A short move of 12 pixels comes before the jump to the other list, so the form sees the
    // pointer leave the press position first.
    QTest::mouseMove(window, from + QPoint(12, 0));
    QTest::mouseMove(window, onto);
    QVERIFY(QGuiApplication::overrideCursor()); // the drag cursor, while dragging only
    QTest::mouseRelease(window, Qt::LeftButton, {}, onto);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The item is moved and not copied: it leaves the available list, where the other two keep
    // their order.
    QCOMPARE(texts(chosen), QStringList { "用户姓名" });
    QCOMPARE(texts(source), QStringList({ "用户编号", "迟到分数" }));
    // A drop counts like cmdAdd, so confirming becomes possible.
    QVERIFY(button(f, "cmdOK")->isEnabled());
    for (QWidget* w : lists)
        QVERIFY(!w->testAttribute(Qt::WA_SetCursor));
}

QTEST_MAIN(TestOutput)
#include "tst_output.moc"
