/*
 * Tests the form that sets a person's photograph beside the pictures filed for their swipes,
 * together with the functions that name a swipe's picture and list a person's swipes. Before a
 * test, init() fills fresh tables and a temporary folder with three persons, three swipes and two
 * image files, and cleanup() takes them away. The form is driven through child widgets found by
 * object name: a row chosen in Grid1 fills Grid2 and Image2, and a row chosen in Grid2 fills
 * Image1. The expected rows and paths are worked out from init()'s data, so a change there reaches
 * nearly all the tests.
 */
#include "monitor/comparison.h"
#include "monitor/forms/picturebox.h"
#include "monitor/forms/txsh.h"
#include "monitor/videomonitor.h"
#include "monitorfixture.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/searchdialog.h"

#include <QImage>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace monitor;

class TestTxsh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();

    void thePictureOfASwipe();
    void sortOptions_data();
    void sortOptions();
    void picturesFollowTheChosenPersonAndSwipe();
    void aSearchThatHidesTheChosenSwipeTakesItsPicture_data();
    void aSearchThatHidesTheChosenSwipeTakesItsPicture();

private:
    void addPerson(const QString& person, const QString& name, const QString& job, const QString& dept,
        const QString& shift, const QString& photo = QString());
    void addSwipe(const QString& person, const QString& when, const QString& door);
    QString picture(const QString& relative, const QColor& colour);

    // Made before the tables are opened and dropped after they are closed; the picture paths the
    // tests expect are built from it.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

void TestTxsh::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    QVERIFY(monitortest::openTables());
    // The departments and shifts the persons name.
    for (const char* d : { "01", "02", "03" })
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO %1 (\"部门编号\") VALUES (?)")
                                       .arg(rt::Database::qualified(QStringLiteral("department"))),
            { QString::fromLatin1(d) }));
    // Padded to four characters; the persons below carry the same padded text.
    for (const char* s : { "A   ", "B   ", "C   " })
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO %1 (\"班别\") VALUES (?)")
                                       .arg(rt::Database::qualified(QStringLiteral("planwork"))),
            { QString::fromLatin1(s) }));
    addPerson(QStringLiteral("000003"), QStringLiteral("丙"), QStringLiteral("B1"), QStringLiteral("02"),
        QStringLiteral("A   "), picture(QStringLiteral("photos/3.png"), Qt::red));
    addPerson(QStringLiteral("000001"), QStringLiteral("甲"), QStringLiteral("C1"), QStringLiteral("03"),
        QStringLiteral("B   "));
    // This path is set but no file is written there, so choosing 000002 must leave the photograph
    // blank.
    addPerson(QStringLiteral("000002"), QStringLiteral("乙"), QStringLiteral("A1"), QStringLiteral("01"),
        QStringLiteral("C   "), m_folder->file(QStringLiteral("photos/missing.png")));
    // Person 000003's swipes out of order; one swipe of no person.
    addSwipe(QStringLiteral("000003"), QStringLiteral("2024-03-04 17:30:00"), QStringLiteral("0004"));
    addSwipe(QStringLiteral("000003"), QStringLiteral("2024-03-04 08:05:00"), QStringLiteral("0005"));
    addSwipe(QString(), QStringLiteral("2024-03-04 08:06:00"), QStringLiteral("0004"));
    // Matches the 08:05 swipe of 000003. The 17:30 swipe gets no file on purpose.
    picture(QStringLiteral("picture/20240304/0000030805.jpg"), Qt::green);
}

void TestTxsh::cleanup()
{
    monitortest::closeTables();
    m_folder.reset();
}

void TestTxsh::cleanupTestCase()
{
    tormic::releaseApp();
}

// Without a photo the column gets an empty string rather than NULL. A failed QVERIFY here leaves
// just this helper: the test is marked as failed, but init() goes on with its next line.
void TestTxsh::addPerson(const QString& person, const QString& name, const QString& job, const QString& dept,
    const QString& shift, const QString& photo)
{
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"班别\", \"照片目录\") "
                       "VALUES (?, ?, ?, ?, ?, ?)")
            .arg(rt::Database::qualified(QStringLiteral("customer"))),
        { person, name, job, dept, shift, photo.isNull() ? QStringLiteral("") : photo }));
}

void TestTxsh::addSwipe(const QString& person, const QString& when, const QString& door)
{
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO %1 (\"用户编号\", \"日期时间\", \"门编号\") VALUES (?, ?, ?)")
                                   .arg(rt::Database::qualified(QStringLiteral("comeinfo"))),
        { person.isNull() ? QStringLiteral("") : person, when, door }));
}

// Writes a small image of one colour below the temporary folder, making its directories first
// because QImage::save() does not, and returns the path. The suffix .jpg selects JPEG; other names
// are written as PNG.
QString TestTxsh::picture(const QString& relative, const QColor& colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_folder->file(relative);
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, relative.endsWith(QLatin1String(".jpg")) ? "JPG" : "PNG");
    return path;
}

void TestTxsh::thePictureOfASwipe()
{
    // The day gives the folder and the person's number with hour and minute the file: 000003 at
    // 08:05 on 2024-03-04 becomes 20240304/0000030805.jpg. Seconds have no place in the name.
    QCOMPARE(swipePicturePath(QStringLiteral("000003"), QDateTime(QDate(2024, 3, 4), QTime(8, 5))),
        m_folder->file(QStringLiteral("picture/20240304/0000030805.jpg")));
    // No such person or file exists in the test data, so the path is worked out from the arguments
    // without asking for either.
    QCOMPARE(swipePicturePath(QStringLiteral("000123"), QDateTime(QDate(2023, 12, 31), QTime(23, 59))),
        m_folder->file(QStringLiteral("picture/20231231/0001232359.jpg")));
    // The person's swipes, earliest first; none for no person.
    const QList<PersonSwipe> swipes = personSwipes(QStringLiteral("000003"));
    QCOMPARE(swipes.size(), 2);
    QCOMPARE(swipes.at(0).when, QDateTime(QDate(2024, 3, 4), QTime(8, 5)));
    QCOMPARE(swipes.at(0).door, QStringLiteral("0005"));
    // init() stored a swipe whose person is empty; an empty number must not bring that row back.
    QVERIFY(personSwipes(QString()).isEmpty());
}

void TestTxsh::sortOptions_data()
{
    // The number ends the radio button's object name: 2 clicks Option2.
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("persons");
    // The orders follow from init(): jobs A1, B1, C1 belong to 000002, 000003, 000001, and
    // departments 01, 02, 03 to the same persons in turn, while shifts A, B, C belong to 000003,
    // 000001, 000002.
    QTest::newRow("用戶編號") << 1 << QStringList { "000001", "000002", "000003" };
    QTest::newRow("用戶工號") << 2 << QStringList { "000002", "000003", "000001" };
    QTest::newRow("部門編號") << 3 << QStringList { "000002", "000003", "000001" };
    QTest::newRow("班別") << 4 << QStringList { "000003", "000001", "000002" };
}

void TestTxsh::sortOptions()
{
    QFETCH(int, option);
    QFETCH(QStringList, persons);
    FrmTxsh f;
    QVERIFY(f.Init());
    f.findChild<QRadioButton*>(QStringLiteral("Option%1").arg(option))->click();
    auto* grid = f.findChild<QTableWidget*>(QStringLiteral("Grid1"));
    QStringList shown;
    for (int r = 0; r < grid->rowCount(); ++r)
        shown << grid->item(r, 0)->text();
    QCOMPARE(shown, persons);
}

void TestTxsh::picturesFollowTheChosenPersonAndSwipe()
{
    FrmTxsh f;
    QCOMPARE(f.objectName(), QStringLiteral("frmTxsh"));
    QCOMPARE(f.windowTitle(), QStringLiteral("用戶刷卡影像比對"));
    QVERIFY(f.Init());
    // The tool bar is off while the form is up; the last check, after Destroy(), holds the other
    // half of this rule.
    QVERIFY(!tormic::oApp().oQuickToolBar()->isEnabled());
    auto* persons = f.findChild<QTableWidget*>(QStringLiteral("Grid1"));
    auto* swipes = f.findChild<QTableWidget*>(QStringLiteral("Grid2"));
    auto* filed = f.findChild<PictureBox*>(QStringLiteral("Image1"));
    auto* photo = f.findChild<PictureBox*>(QStringLiteral("Image2"));
    QCOMPARE(persons->rowCount(), 3);
    // Blank until the operator moves.
    QVERIFY(filed->picturePath().isEmpty());
    QVERIFY(photo->picturePath().isEmpty());

    // With no sort option clicked the rows stand in order of number, so row 2 is 000003.
    // setCurrentCell() emits its signals before it returns, which is why the results can be
    // checked at once.
    persons->setCurrentCell(2, 0); // 000003
    QCOMPARE(photo->picturePath(), m_folder->file(QStringLiteral("photos/3.png")));
    QCOMPARE(swipes->rowCount(), 2);
    // Stored second but shown first: the grid goes by time, and leaves out the seconds.
    QCOMPARE(swipes->item(0, 0)->text(), QStringLiteral("2024/03/04 08:05"));
    QCOMPARE(swipes->item(0, 1)->text(), QStringLiteral("0005"));
    // Choosing a person alone does not turn the search to swipes; choosing a row in Grid2 does.
    QVERIFY(!f.searchingSwipes());
    swipes->setCurrentCell(0, 0);
    QCOMPARE(filed->picturePath(), m_folder->file(QStringLiteral("picture/20240304/0000030805.jpg")));
    QVERIFY(f.searchingSwipes());
    // No picture was filed for the evening swipe.
    swipes->setCurrentCell(1, 0);
    QVERIFY(filed->picturePath().isEmpty());
    // Brings the picture back, since after the evening swipe the box was already blank and the
    // next check would prove nothing.
    swipes->setCurrentCell(0, 0);

    // Another person: the earlier swipe's picture goes; a missing photograph is blank.
    persons->setCurrentCell(1, 0); // 000002
    QVERIFY(filed->picturePath().isEmpty());
    QVERIFY(photo->picturePath().isEmpty());
    QCOMPARE(swipes->rowCount(), 0);
    QVERIFY(!f.searchingSwipes());

    f.Destroy();
    QVERIFY(tormic::oApp().oQuickToolBar()->isEnabled());
}

void TestTxsh::aSearchThatHidesTheChosenSwipeTakesItsPicture_data()
{
    QTest::addColumn<QString>("door");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the chosen swipe found") << "0005" << true;
    QTest::newRow("the chosen swipe hidden") << "0004" << false;
}

void TestTxsh::aSearchThatHidesTheChosenSwipeTakesItsPicture()
{
    QFETCH(QString, door);
    QFETCH(bool, kept);
    FrmTxsh f;
    QVERIFY(f.Init());
    auto* persons = f.findChild<QTableWidget*>(QStringLiteral("Grid1"));
    auto* swipes = f.findChild<QTableWidget*>(QStringLiteral("Grid2"));
    auto* filed = f.findChild<PictureBox*>(QStringLiteral("Image1"));
    persons->setCurrentCell(2, 0); // 000003
    swipes->setCurrentCell(0, 0); // 08:05 at door 0005, with its picture
    // Makes sure there is a picture to lose; otherwise the hidden case would pass without testing
    // anything.
    QVERIFY(!filed->picturePath().isEmpty());

    // The answer must be in place before the click, because the result is read as soon as click()
    // returns.
    testsupport::answerSearch(QStringLiteral("门编号"), 0, door);
    f.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    // For door 0004 this also shows that the search stays with the chosen person: the swipe of no
    // person used that door too.
    QCOMPARE(swipes->rowCount(), 1);
    if (kept) {
        QCOMPARE(swipes->currentRow(), 0);
        QCOMPARE(filed->picturePath(), m_folder->file(QStringLiteral("picture/20240304/0000030805.jpg")));
    } else {
        QCOMPARE(swipes->item(0, 0)->text(), QStringLiteral("2024/03/04 17:30"));
        // One row is still listed, but the choice must not jump to it; -1 is Qt's value for no
        // current row.
        QCOMPARE(swipes->currentRow(), -1);
        QVERIFY(filed->picturePath().isEmpty());
    }
    f.Destroy();
}

QTEST_MAIN(TestTxsh)
#include "tst_txsh.moc"
