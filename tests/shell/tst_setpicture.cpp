/*
 * Drives the FrmSetpicture dialog through its named child widgets and checks the outcome in three
 * places: the BackPicture entry of the configuration, the welcome label of the main window and the
 * messages shown to the user. Each test works in its own temporary program folder, and a scripted
 * prompter stands in for the user where a message or file choice is expected. The application
 * object is shared, so cleanup releases it after every test.
 */
#include "platform/runtime/profile.h"
#include "platform/tormic/mjapplication.h"
#include "shell/forms/setpicture.h"
#include "tests/support/testsupport.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestSetpicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { tormic::releaseApp(); }
    void opensWithTheStoredPath();
    void cancelledChooserRemovesThePicture();
    void missingFileIsRefused();
    void pictureIsCentredAndStoredTrimmed();
    void pathTheConfigurationCannotKeepIsRefused_data();
    void pathTheConfigurationCannotKeepIsRefused();
};

namespace {

// The image format follows from the suffix of the name, so the name needs one such as ".png". The
// size matters where the test measures the label that shows the picture.
QString makePicture(const testsupport::TempProgramFolder& folder, const QString& name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = folder.file(name);
    img.save(path);
    return path;
}

// Reads the entry with the runtime's own reader, so the tests compare what a later start would get
// rather than the raw file text.
QString stored()
{
    return rt::iniText80(QStringLiteral("Defaults"), QStringLiteral("BackPicture"));
}

} // namespace

void TestSetpicture::opensWithTheStoredPath()
{
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBackPicture=  /pics/a.png  \r\n");
    shell::FrmSetpicture screen;
    QCOMPARE(screen.windowTitle(), QStringLiteral("設置背景圖片"));
    QCOMPARE(screen.findChild<QLineEdit*>(QStringLiteral("txtPicture"))->text(), QStringLiteral("/pics/a.png"));
}

void TestSetpicture::cancelledChooserRemovesThePicture()
{
    testsupport::TempProgramFolder folder;
    const QString pic = makePicture(folder, QStringLiteral("a.png"), { 40, 20 });
    // Both the running application and the configuration start with a picture, so the test can
    // tell that OK clears the two of them.
    QVERIFY(tormic::oApp().setBackPicture(pic));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BackPicture"), pic);
    testsupport::ScriptedPrompter prompter;
    shell::FrmSetpicture screen;
    prompter.answerText(QString()); // the file dialog is cancelled
    screen.findChild<QPushButton*>(QStringLiteral("cmdBrowse"))->click();
    QCOMPARE(screen.findChild<QLineEdit*>(QStringLiteral("txtPicture"))->text(), QString());
    screen.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    QVERIFY(!tormic::oApp().oWelcome()->isVisible());
    // The entry counts as absent although its key is still in the file: the value is emptied and
    // the line "BackPicture=" stays.
    QVERIFY(rt::iniHas(QStringLiteral("Defaults"), QStringLiteral("BackPicture")) == false);
    QVERIFY(folder.read(QStringLiteral("MENJIN.INI")).contains("BackPicture="));
}

void TestSetpicture::missingFileIsRefused()
{
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBackPicture=old.png\r\n");
    testsupport::ScriptedPrompter prompter;
    shell::FrmSetpicture screen;
    // The dialog has to be shown first; otherwise the isVisible check after the refused OK could
    // not tell that it stayed open.
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("txtPicture"))->setText(folder.file(QStringLiteral("none.png")));
    screen.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(prompter.beeps, 1);
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("圖片文件不存在﹗") });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(prompter.lastMessage()->type, int(rt::MB_OK + rt::MB_ICONEXCLAMATION));
    QVERIFY(screen.isVisible());
    QCOMPARE(stored(), QStringLiteral("old.png"));
}

void TestSetpicture::pictureIsCentredAndStoredTrimmed()
{
    testsupport::TempProgramFolder folder;
    const QString pic = makePicture(folder, QStringLiteral("b.png"), { 60, 30 });
    tormic::MjApplication& app = tormic::oApp();
    // A child widget reports itself visible only while its ancestors are shown, so the main window
    // must be open before the label is checked.
    app.mainWindow()->show();
    shell::FrmSetpicture screen(app.mainWindow());
    screen.findChild<QLineEdit*>(QStringLiteral("txtPicture"))
        ->setText(QStringLiteral("  ") + pic + QStringLiteral(" "));
    screen.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(stored(), pic);
    QLabel* welcome = app.oWelcome();
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->size(), QSize(60, 30));
    const QWidget* area = app.mainWindow()->centralWidget();
    // Half of the leftover space goes on each side, in whole pixels. In an area 801 wide, a
    // picture 60 wide starts at (801 - 60) / 2 = 370.
    QCOMPARE(welcome->pos(), QPoint((area->width() - 60) / 2, (area->height() - 30) / 2));
}

void TestSetpicture::pathTheConfigurationCannotKeepIsRefused_data()
{
    QTest::addColumn<int>("extraBytes"); // beyond the 79 the readers keep
    QTest::addColumn<QString>("tail"); // of the file name
    QTest::addColumn<QString>("message");
    QTest::newRow("79 bytes") << 0 << QString() << QString();
    QTest::newRow("80 bytes") << 1 << QString() << QStringLiteral("圖片路徑超過79個字節﹐無法保存﹗");
    // With -20 the path is 59 characters long, well under the limit, so only the character é can
    // be the cause of the refusal.
    QTest::newRow("a character the file cannot hold") << -20 << QStringLiteral("é") << QStringLiteral("圖片路徑含有無法保存的字元﹗");
}

void TestSetpicture::pathTheConfigurationCannotKeepIsRefused()
{
    QFETCH(int, extraBytes);
    QFETCH(QString, tail);
    QFETCH(QString, message);
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBackPicture=old.png\r\n");
    // Pads the file name so that the whole path has 79 + extraBytes characters: 1 stands for the
    // separator and 4 for ".png". With a folder path of 30 characters and no tail, 79 - 30 - 1 - 4
    // gives a stem of 44. Characters equal bytes here only while the folder path is plain ASCII.
    const int stem = 79 + extraBytes - int(folder.file(QString()).size()) - 1 - 4 - int(tail.size());
    QVERIFY(stem > 0);
    // The picture really exists, so a refusal cannot come from the check for a missing file.
    const QString pic = makePicture(folder, QString(stem, QLatin1Char('p')) + tail + QStringLiteral(".png"), { 10, 10 });
    testsupport::ScriptedPrompter prompter;
    shell::FrmSetpicture screen;
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("txtPicture"))->setText(pic);
    screen.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // An empty message marks the data row whose path must be accepted.
    if (message.isEmpty()) {
        QVERIFY(prompter.messages().isEmpty());
        QCOMPARE(stored(), pic);
        return;
    }
    QCOMPARE(prompter.messages(), QStringList { message });
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(screen.isVisible());
    QCOMPARE(stored(), QStringLiteral("old.png"));
}

QTEST_MAIN(TestSetpicture)
#include "tst_setpicture.moc"
