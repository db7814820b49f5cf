/*
 * Exercises a picker that moves items between a source list and a chosen list, first through the
 * plain functions that decide button states, drag start and the select-all key, then through the
 * widget with clicks, keys and mouse drags. Screen builds the window and binds the picker to an OK
 * button, a warning text and an order for the source list. Items enter through addSource(), and
 * disable() brings the buttons into line with the lists. Warnings are collected by a
 * ScriptedPrompter, which the widget cases create before the Screen.
 */
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/pickerlogic.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Reads the rows from top to bottom, so comparing the result checks the order of the items as well
// as their presence.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A screen carrying one picker (or two) and its own OK button.
struct Screen {
    // Parent of the widgets below and therefore their owner; the raw pointers are never deleted by
    // hand.
    QWidget window;
    tormic::MjPickerWidget* first;
    tormic::MjPickerWidget* second = nullptr;
    QPushButton* ok;
    explicit Screen(tormic::TwoListPicker::Order order, bool two = false)
    {
        auto* layout = new QVBoxLayout(&window);
        first = new tormic::MjPickerWidget(QStringLiteral("可用控制器﹕"), QStringLiteral("選定控制器﹕"), &window);
        layout->addWidget(first);
        if (two) {
            second = new tormic::MjPickerWidget(QStringLiteral("a"), QStringLiteral("b"), &window, QStringLiteral("1"));
            layout->addWidget(second);
        }
        ok = new QPushButton(QStringLiteral("確定"), &window);
        ok->setObjectName(QStringLiteral("cmdOK"));
        layout->addWidget(ok);
        // Comes after the OK button exists, since the picker switches that button on and off.
        first->bind(ok, QStringLiteral("可選人員名單為空﹗"), order);
        // Links the second picker behind the first, so that a disable() on the first also settles
        // the second and the shared OK button.
        if (two)
            first->picker()->chain(second->bind(ok, QStringLiteral("可選卡片名單為空﹗"), order));
    }
    // Does not bring the buttons up to date. A case that reads buttons() calls disable() or moves
    // an item first.
    void fill(const QStringList& items)
    {
        for (const QString& t : items)
            first->picker()->addSource(t);
    }
    // Replaces the whole selection: items not named in which are deselected.
    void select(QListWidget* list, const QStringList& which)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(which.contains(list->item(i)->text()));
    }
    // One digit per button, 1 for enabled, in the order add, add all, remove, remove all, OK.
    // "11000" means that items can be added but none are chosen, so OK is off.
    QString buttons() const
    {
        QString s;
        for (const QAbstractButton* b : std::initializer_list<const QAbstractButton*> {
                 first->cmdAdd, first->cmdAddAll, first->cmdRemove, first->cmdRemoveAll, ok })
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

} // namespace

class TestMjPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonStates_data();
    void buttonStates();
    void dragThreshold_data();
    void dragThreshold();
    void selectAllKey_data();
    void selectAllKey();
    void emptyScreenWarnsOnEveryActivation();
    void addMovesNonAdjacentSelectedAtOnce();
    void removeReturnsToItsPlace_data();
    void removeReturnsToItsPlace();
    void doubleClickAndKeys();
    void draggingOneListOntoTheOther();
    void secondPickerDecidesOk();
};

void TestMjPicker::buttonStates_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("warn");
    // Add depends only on the source count and remove only on the chosen count. The warning needs
    // both to be 0: with everything already chosen, an empty source is normal.
    QTest::newRow("both empty") << 0 << 0 << false << false << true;
    QTest::newRow("all chosen") << 0 << 3 << false << true << false;
    QTest::newRow("none chosen") << 2 << 0 << true << false << false;
    QTest::newRow("some chosen") << 2 << 1 << true << true << false;
}

void TestMjPicker::buttonStates()
{
    QFETCH(int, source);
    QFETCH(int, selected);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, warn);
    const tormic::PickerButtons b = tormic::pickerButtons(source, selected);
    QCOMPARE(b.add, add);
    QCOMPARE(b.remove, remove);
    QCOMPARE(b.warnEmpty, warn);
}

void TestMjPicker::dragThreshold_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("starts");
    // Measured from (10, 10) on each axis separately, and more than 8 is needed. The diagonal to
    // (18, 18) is over 11 long but only 8 each way, so no drag starts.
    QTest::newRow("8 both ways") << QPoint(18, 18) << false;
    QTest::newRow("9 right") << QPoint(19, 10) << true;
    // Upward movement counts like downward: from 10 to 1 is a distance of 9.
    QTest::newRow("9 up") << QPoint(10, 1) << true;
    QTest::newRow("back to start") << QPoint(10, 10) << false;
}

void TestMjPicker::dragThreshold()
{
    QFETCH(QPoint, to);
    QFETCH(bool, starts);
    QCOMPARE(tormic::dragStarts(QPoint(10, 10), to), starts);
}

void TestMjPicker::selectAllKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selects");
    // Both conditions must hold: the text is "?" and Shift is the only modifier. The rows below
    // break one of them at a time.
    QTest::newRow("shift ?") << "?" << int(Qt::ShiftModifier) << true;
    QTest::newRow("? alone") << "?" << int(Qt::NoModifier) << false;
    QTest::newRow("ctrl shift ?") << "?" << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
    QTest::newRow("alt shift ?") << "?" << int(Qt::ShiftModifier | Qt::AltModifier) << false;
    QTest::newRow("shift /") << "/" << int(Qt::ShiftModifier) << false;
}

void TestMjPicker::selectAllKey()
{
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(bool, selects);
    QCOMPARE(tormic::isSelectAllKey(text, Qt::KeyboardModifiers(modifiers)), selects);
}

void TestMjPicker::emptyScreenWarnsOnEveryActivation()
{
    testsupport::ScriptedPrompter prompter;
    Screen s(tormic::TwoListPicker::Sorted);
    // In spite of its name this recomputes the button states, and can switch buttons on as well.
    // With both lists empty it switches all five off and gives the warning.
    s.first->picker()->disable();
    QCOMPARE(s.buttons(), QStringLiteral("00000"));
    QCOMPARE(prompter.beeps, 1);
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("可選人員名單為空﹗") });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("信息窗口"));
    QCOMPARE(prompter.lastMessage()->type, int(rt::MB_OK + rt::MB_ICONEXCLAMATION));
    QEvent activate(QEvent::WindowActivate);
    // The window is never shown, so this event sent by hand is the only activation, and it adds
    // exactly one beep and one message.
    QCoreApplication::sendEvent(&s.window, &activate);
    QCOMPARE(prompter.beeps, 2);
    QCOMPARE(prompter.messages().size(), 2);
}

void TestMjPicker::addMovesNonAdjacentSelectedAtOnce()
{
    testsupport::ScriptedPrompter prompter;
    Screen s(tormic::TwoListPicker::Sorted);
    s.fill({ "0003", "0001", "0004", "0002" });
    // Added out of order, yet listed in order: Sorted places each item as it arrives.
    QCOMPARE(texts(s.first->lstSource), QStringList({ "0001", "0002", "0003", "0004" }));
    s.first->picker()->disable();
    QCOMPARE(s.buttons(), QStringLiteral("11000"));
    s.select(s.first->lstSource, { "0001", "0003" });
    s.first->lstSource->item(3)->setSelected(false);
    s.first->cmdAdd->click();
    QCOMPARE(texts(s.first->lstSelected), QStringList({ "0001", "0003" }));
    QCOMPARE(texts(s.first->lstSource), QStringList({ "0002", "0004" }));
    // Items arrive unselected, so pressing remove right away would find nothing to move back.
    QCOMPARE(s.first->lstSelected->selectedItems().size(), 0);
    QCOMPARE(s.buttons(), QStringLiteral("11111"));
    // Nothing selected: nothing moves.
    s.first->cmdAdd->click();
    QCOMPARE(s.first->lstSource->count(), 2);
    s.first->cmdAddAll->click();
    QCOMPARE(texts(s.first->lstSelected), QStringList({ "0001", "0002", "0003", "0004" }));
    // With the source empty both add buttons go off, while the four chosen items keep remove and
    // OK on.
    QCOMPARE(s.buttons(), QStringLiteral("00111"));
    s.first->cmdRemoveAll->click();
    QCOMPARE(s.buttons(), QStringLiteral("11000"));
    // At least one list held items at each step, so the empty warning never came up.
    QVERIFY(prompter.messages().isEmpty());
}

void TestMjPicker::removeReturnsToItsPlace_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("after");
    // "b2" travels to the chosen list and back. Sorted puts it between its neighbours again, while
    // InsertionOrder appends it after "c3".
    QTest::newRow("sorted") << int(tormic::TwoListPicker::Sorted) << QStringList({ "a1", "b2", "c3" });
    QTest::newRow("insertion order") << int(tormic::TwoListPicker::InsertionOrder) << QStringList({ "a1", "c3", "b2" });
}

void TestMjPicker::removeReturnsToItsPlace()
{
    QFETCH(int, order);
    QFETCH(QStringList, after);
    testsupport::ScriptedPrompter prompter;
    Screen s { tormic::TwoListPicker::Order(order) };
    s.fill({ "a1", "b2", "c3" });
    s.select(s.first->lstSource, { "b2" });
    s.first->cmdAdd->click();
    s.select(s.first->lstSelected, { "b2" });
    s.first->cmdRemove->click();
    QCOMPARE(texts(s.first->lstSource), after);
}

void TestMjPicker::doubleClickAndKeys()
{
    testsupport::ScriptedPrompter prompter;
    Screen s(tormic::TwoListPicker::Sorted);
    s.fill({ "0001", "0002", "0003" });
    s.window.show();
    QListWidget* src = s.first->lstSource;
    s.select(src, { "0003" });
    const QRect r = src->visualItemRect(src->item(0));
    // Ctrl adds "0001" to the selection and keeps "0003" in it, so two items are selected when the
    // double click arrives.
    QTest::mouseClick(src->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    QTest::mouseDClick(src->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    // The double-clicked item and the other selected one move together.
    QCOMPARE(texts(s.first->lstSelected), QStringList({ "0001", "0003" }));

    src->setFocus();
    // Only "0002" is left in the source here. Neither "?" alone nor "?" with Ctrl and Shift
    // selects it.
    QTest::keyClick(src, '?', Qt::NoModifier);
    QCOMPARE(src->selectedItems().size(), 0);
    QTest::keyClick(src, '?', Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(src->selectedItems().size(), 0);
    QTest::keyClick(s.first->lstSelected, '?', Qt::ShiftModifier);
    QCOMPARE(s.first->lstSelected->selectedItems().size(), 2);
    // The key selects both chosen items but moves neither.
    QCOMPARE(s.first->lstSelected->count(), 2);
}

void TestMjPicker::draggingOneListOntoTheOther()
{
    testsupport::TempProgramFolder folder;
    // The two drag cursors, told apart by their colour.
    auto picture = [](QColor c) {
        QImage i(16, 16, QImage::Format_ARGB32);
        i.fill(c);
        return i;
    };
    auto png = [](const QImage& i) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        i.save(&b, "PNG");
        return b.data();
    };
    const QImage canDrop = picture(Qt::green), noDrop = picture(Qt::red);
    // The files hold PNG data under .cur names. The cursor in force is later recognised by
    // comparing its pixels with these two pictures.
    QVERIFY(folder.write(QStringLiteral("bitmaps/dragmove.cur"), png(canDrop)));
    QVERIFY(folder.write(QStringLiteral("bitmaps/nodrop01.cur"), png(noDrop)));
    testsupport::ScriptedPrompter prompter;
    Screen s(tormic::TwoListPicker::Sorted);
    s.fill({ "0001", "0002", "0003" });
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QListWidget* source = s.first->lstSource;
    QListWidget* chosen = s.first->lstSelected;

    // The operator's mouse through the window system: press on an item (which
    // selects it), move past the threshold, pass over `via`, let go over `onto`.
    QWindow* window = s.window.windowHandle();
    // Gives a null image when no override cursor is set. The conversion matters because two
    // QImages in different formats do not compare as equal.
    auto cursorNow = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    QList<QImage> seen;
    // Each call adds two images to seen, the cursor over via and then over onto. Item positions
    // are relative to the list's viewport and have to be mapped to the window, where the mouse
    // events are sent.
    auto drag = [&](QListWidget* from, int row, QWidget* via, QWidget* onto) {
        const QPoint start = from->viewport()->mapTo(&s.window, from->visualItemRect(from->item(row)).center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // 9 pixels down is the shortest move that starts a drag.
        QTest::mouseMove(window, start + QPoint(0, 9));
        for (QWidget* w : { via, onto }) {
            QTest::mouseMove(window, w->mapTo(&s.window, w->rect().center()));
            seen << cursorNow();
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, onto->mapTo(&s.window, onto->rect().center()));
        // The drag cursor must be taken back on release, whether or not anything was dropped.
        QVERIFY(!QGuiApplication::overrideCursor());
    };
    QVERIFY(!QGuiApplication::overrideCursor());
    drag(source, 1, s.ok, source); // onto itself: nothing
    QCOMPARE(texts(source), QStringList({ "0001", "0002", "0003" }));
    // Over the OK button the cursor refuses the drop. Over the source list it allows it, although
    // letting go there changes nothing.
    QCOMPARE(seen, QList<QImage>({ noDrop, canDrop }));
    drag(source, 1, source, chosen);
    QCOMPARE(texts(chosen), QStringList { "0002" });
    QCOMPARE(s.buttons(), QStringLiteral("11111"));
    // The source now holds "0001" and "0003", so row 0 is "0001"; it must not turn up among the
    // chosen.
    drag(source, 0, chosen, s.ok); // let go outside the lists: nothing
    QCOMPARE(texts(chosen), QStringList { "0002" });
    // Row 0 of the chosen list is "0002", which returns to its sorted place between the other two.
    drag(chosen, 0, s.ok, source);
    QCOMPARE(texts(source), QStringList({ "0001", "0002", "0003" }));
    QCOMPARE(chosen->count(), 0);
    QVERIFY(prompter.messages().isEmpty());
}

// Two linked pickers share one OK button, and the second one's chosen list settles its state.
void TestMjPicker::secondPickerDecidesOk()
{
    testsupport::ScriptedPrompter prompter;
    Screen s(tormic::TwoListPicker::InsertionOrder, true);
    s.fill({ "person" });
    s.second->picker()->addSource(QStringLiteral("card"));
    s.second->lstSource->item(0)->setSelected(true);
    s.second->cmdAdd->click();
    s.first->picker()->disable();
    // The first chosen list is empty, the second is not: OK is on.
    QVERIFY(!s.first->cmdRemove->isEnabled());
    // On its own, the first picker's empty chosen list would switch OK off; the card chosen in the
    // second keeps it on.
    QVERIFY(s.ok->isEnabled());
    QVERIFY(prompter.messages().isEmpty());
    // Activation runs both sets once.
    s.second->cmdRemoveAll->click();
    // Called on the first picker only. With no card chosen any more, the linked second picker now
    // leaves OK off.
    s.first->picker()->disable();
    QVERIFY(!s.ok->isEnabled());
}

QTEST_MAIN(TestMjPicker)
#include "tst_mjpicker.moc"
