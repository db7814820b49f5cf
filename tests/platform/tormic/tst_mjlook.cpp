/*
 * Measures ordinary Qt widgets after the application look has been installed, and checks the
 * Chinese names in calendars and file types, the column widths of a grid, the width of a drop-down
 * list and the loading of a cursor file. The look is installed once, before the first case, and
 * applies to the whole process. Widths are compared with font metrics instead of fixed pixels, so
 * the checks follow the font in use.
 */
#include "platform/tormic/mjgrid.h"
#include "platform/tormic/mjstyle.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QImageWriter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// The class library's look: grids that show every column, lists as wide as
// their entries, cursors with their hot spot.
class TestMjLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { tormic::installApplicationLook(); }
    void gridWithoutScrollBarShowsEveryColumn();
    void listIsAsWideAsItsLongestEntry();
    void cursorFileKeepsItsHotSpot();
    void calendarsAndFileTypesInChinese();
};

void TestMjLook::calendarsAndFileTypesInChinese()
{
    // A date picker's pop-up calendar, as the screens make them.
    QDateEdit picker(QDate(2026, 11, 16));
    picker.setCalendarPopup(true);
    picker.setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    const QCalendarWidget* calendar = picker.calendarWidget();
    // Found by the object name Qt gives it internally. The QVERIFY below ends the case if the name
    // no longer matches, before the pointer is used.
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("11月"));
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList names;
    // Row 0 of this model holds the day names. The whole row is collected and searched, so the
    // first day of the week does not matter.
    for (int c = 0; c < days->model()->columnCount(); ++c)
        names << days->model()->index(0, c).data().toString();
    QVERIFY2(
        names.contains(QStringLiteral("週一")) && names.contains(QStringLiteral("週日")), qPrintable(names.join(u' ')));
    QCOMPARE(picker.text(), QStringLiteral("2026/11/16"));
    // The file dialog's type column for a folder.
    QTemporaryDir dir;
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("資料夾"));
}

void TestMjLook::gridWithoutScrollBarShowsEveryColumn()
{
    QStandardItemModel model(1, 10);
    model.setHorizontalHeaderLabels({ "班別", "班別說明", "時間段一", "時間段二", "時間段三", "加班標記", "中途休息時間",
        "中途加班時間", "下班免打卡", "直接加班" });
    // The only cell with text, and longer than its heading, so column 1 has to be sized by its
    // content and not by its header.
    model.setItem(0, 1, new QStandardItem(QStringLiteral("早班（週一至週五，含午休一小時）")));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QTableView(&window);
    grid->setModel(&model);
    // Without a scroll bar a column beyond the right edge could not be reached, so all ten must
    // fit into the viewport.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
    window.resize(860, 360);
    // One number for each column. The last asks for at least 120, which is checked at the end; the
    // zeros leave a column to its heading and content. The call comes before the window is shown,
    // so the fit must survive the first layout.
    tormic::fitColumns(grid, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 120 });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics fm(header->font());
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString heading = model.headerData(c, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(c) >= fm.horizontalAdvance(heading), qPrintable(heading));
        // Every column lies inside the grid's viewport.
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= grid->viewport()->width(),
            qPrintable(heading));
    }
    QVERIFY(header->sectionSize(1) >= QFontMetrics(grid->font()).horizontalAdvance(model.item(0, 1)->text()));
    QVERIFY(header->sectionSize(9) >= 120);
}

void TestMjLook::listIsAsWideAsItsLongestEntry()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* list = new QComboBox(&window);
    layout->addWidget(list);
    // Takes up the spare width, so the list gets the width it asks for and not the whole 600.
    layout->addStretch(1);
    window.resize(600, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The entries come after the screen showed the empty list.
    const QString longest = QStringLiteral("北區營業部客戶服務中心第一組");
    list->addItems({ QStringLiteral("研發部"), longest });
    list->setCurrentIndex(1);
    QApplication::processEvents();
    QVERIFY(list->sizeHint().width() > QFontMetrics(list->font()).horizontalAdvance(longest));
    // The layout reacts to the new size hint only when the event loop runs, so the real width is
    // awaited, whereas the hint above is checked at once.
    QTRY_VERIFY(list->width() > QFontMetrics(list->font()).horizontalAdvance(longest));
}

void TestMjLook::cursorFileKeepsItsHotSpot()
{
    testsupport::TempProgramFolder folder;
    QImage arrow(32, 32, QImage::Format_ARGB32);
    arrow.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Icon and cursor files share one layout, so an icon written by Qt needs only a few header
    // bytes changed to become a cursor.
    QVERIFY(QImageWriter(&buffer, "ico").write(arrow));
    // A cursor file: type 2, the hot spot where an icon keeps planes and bit count.
    bytes[2] = 2;
    // Bytes 10 to 13 are two 16-bit numbers, low byte first: 8, 0 gives x = 8 and 1, 0 gives y =
    // 1, hence QPoint(8, 1) below.
    bytes[10] = 8;
    bytes[11] = 0;
    bytes[12] = 1;
    bytes[13] = 0;
    QVERIFY(folder.write(QStringLiteral("bitmaps/h_point.cur"), bytes));
    const QCursor cursor = tormic::cursorFromFile(folder.file(QStringLiteral("bitmaps/h_point.cur")));
    QCOMPARE(cursor.hotSpot(), QPoint(8, 1));
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    // A file that is not there leaves the grid's own cursor.
    QCOMPARE(tormic::cursorFromFile(folder.file(QStringLiteral("none.cur")), QCursor(Qt::IBeamCursor)).shape(),
        Qt::IBeamCursor);
}

QTEST_MAIN(TestMjLook)
#include "tst_mjlook.moc"
