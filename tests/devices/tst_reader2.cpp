/*
 * Checks the FrmReader2 dialog, which picks a reading device and, with it, which of two number
 * boxes can be used. The tests seed MENJIN.INI in a temporary folder, construct the form, drive
 * its widgets and compare either the widget state or the exact file content. ReadType decides the
 * checked option and the enabled boxes at opening, and clicking an option switches the boxes
 * again. A scripted prompter collects messages, so a failed save can be checked without a person
 * answering.
 */
#include "devices/forms/reader2.h"
#include "tests/support/testsupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using devices::FrmReader2;
using testsupport::child;

class TestReader2 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        // The prompter is released before the folder, the reverse of their creation in init().
        m_prompter.reset();
        m_folder.reset();
    }

    void opensOnTheStoredKeys_data();
    void opensOnTheStoredKeys();
    void choosingADeviceSwitchesTheBoxes();
    void savesAllFourKeysWithTheDisabledBox();
    void portTwelveIsWrittenAsTwelve();
    void cancelWritesNothing();
    void failedWriteIsToldAndKeepsTheScreen();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestReader2::opensOnTheStoredKeys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("option");
    // The two enabled flags are separate columns because both boxes can be open at once, as the
    // rows without a known ReadType show.
    QTest::addColumn<bool>("idEnabled");
    QTest::addColumn<bool>("portEnabled");
    QTest::addColumn<int>("readerId");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("overlay");
    // With no ReadType the controller option is checked, but both boxes stay enabled; an explicit
    // 1 in the next row disables the port box.
    QTest::newRow("no keys") << QByteArray() << "optController" << true << true << 0 << 1 << true;
    QTest::newRow("reader controller") << QByteArray("[Defaults]\r\nReadType=1\r\nReaderId=5\r\n") << "optController"
                                       << true << false << 5 << 1 << true;
    QTest::newRow("ID issuer") << QByteArray("[Defaults]\r\nReadType=2\r\nComPortId=12\r\n") << "optIdIssuer" << false
                               << true << 0 << 12 << true;
    // The leading number decides: "3x" is taken as 3, so trailing text does not send the form back
    // to the controller option.
    QTest::newRow("IC issuer by its number") << QByteArray("[Defaults]\r\nReadType=3x\r\n") << "optIcIssuer" << false
                                             << true << 0 << 1 << true;
    // A number outside 1 to 3 behaves like a missing key, including the two enabled boxes.
    QTest::newRow("other number") << QByteArray("[Defaults]\r\nReadType=4\r\n") << "optController" << true << true << 0
                                  << 1 << true;
    // The port box starts at 1, so a stored 0 shows as 1.
    QTest::newRow("port 0 held in the box") << QByteArray("[Defaults]\r\nComPortId=0\r\n") << "optController" << true
                                            << true << 0 << 1 << true;
    // Three characters are read, so "1234" shows as 123; the whole number would have been held at
    // 255.
    QTest::newRow("port of four digits") << QByteArray("[Defaults]\r\nComPortId=1234\r\n") << "optController" << true
                                         << true << 0 << 123 << true;
    QTest::newRow("Preview") << QByteArray("[Defaults]\r\nWindowMode=Preview\r\n") << "optController" << true << true
                             << 0 << 1 << false;
    QTest::newRow("overlay in lower case") << QByteArray("[Defaults]\r\nWindowMode=overlay\r\n") << "optController"
                                           << true << true << 0 << 1 << false;
}

void TestReader2::opensOnTheStoredKeys()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, option);
    QFETCH(bool, idEnabled);
    QFETCH(bool, portEnabled);
    QFETCH(int, readerId);
    QFETCH(int, port);
    QFETCH(bool, overlay);
    // An empty byte array stands for no file at all, so that row also covers opening without
    // MENJIN.INI.
    if (!ini.isEmpty())
        QVERIFY(m_folder->write(QStringLiteral("MENJIN.INI"), ini));
    FrmReader2 f;
    QCOMPARE(f.windowTitle(), QStringLiteral("設置初始機號"));
    QVERIFY(f.findChild<QRadioButton*>(option)->isChecked());
    QCOMPARE(child<QSpinBox>(f, "spnReaderId")->isEnabled(), idEnabled);
    QCOMPARE(child<QSpinBox>(f, "spnComPortId")->isEnabled(), portEnabled);
    QCOMPARE(child<QSpinBox>(f, "spnReaderId")->value(), readerId);
    QCOMPARE(child<QSpinBox>(f, "spnComPortId")->value(), port);
    QCOMPARE(child<QRadioButton>(f, "optOverlay")->isChecked(), overlay);
    QCOMPARE(child<QRadioButton>(f, "optPreview")->isChecked(), !overlay);
    // Save stays disabled after loading, even where a stored value was corrected on the way into
    // its box.
    QVERIFY(!child<QPushButton>(f, "cmdSave")->isEnabled());
}

void TestReader2::choosingADeviceSwitchesTheBoxes()
{
    FrmReader2 f;
    f.show();
    child<QRadioButton>(f, "optIcIssuer")->click();
    QVERIFY(!child<QSpinBox>(f, "spnReaderId")->isEnabled());
    QVERIFY(child<QSpinBox>(f, "spnComPortId")->isEnabled());
    QVERIFY(child<QPushButton>(f, "cmdSave")->isEnabled());
    // Another option has to be chosen first: the controller option is already checked at opening,
    // and the click must be a real change for the port box to close.
    child<QRadioButton>(f, "optController")->click();
    QVERIFY(child<QSpinBox>(f, "spnReaderId")->isEnabled());
    QVERIFY(!child<QSpinBox>(f, "spnComPortId")->isEnabled());
    QCOMPARE(child<QSpinBox>(f, "spnComPortId")->minimum(), 1);
    QCOMPARE(child<QSpinBox>(f, "spnComPortId")->maximum(), 255);
    QCOMPARE(child<QSpinBox>(f, "spnComPortId")->toolTip(), QStringLiteral("輸入1─255的值"));
}

void TestReader2::savesAllFourKeysWithTheDisabledBox()
{
    // BaudRate is a key this form does not own; it is there to show that saving leaves foreign
    // keys alone.
    QVERIFY(m_folder->write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nReaderId=7\r\nBaudRate=9600\r\n"));
    FrmReader2 f;
    f.show();
    child<QRadioButton>(f, "optIdIssuer")->click();
    QVERIFY(!child<QSpinBox>(f, "spnReaderId")->isEnabled());
    child<QPushButton>(f, "cmdSave")->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // The disabled reader box still writes its 7. Existing keys keep their place, and the new ones
    // follow in the order ReadType, ComPortId, WindowMode.
    QCOMPARE(m_folder->read(QStringLiteral("MENJIN.INI")),
             QByteArray("[Defaults]\r\nReaderId=7\r\nBaudRate=9600\r\nReadType=2\r\nComPortId=1\r\nWindowMode=Overlay\r\n"));
}

void TestReader2::portTwelveIsWrittenAsTwelve()
{
    FrmReader2 f;
    f.show();
    child<QRadioButton>(f, "optIcIssuer")->click();
    child<QSpinBox>(f, "spnComPortId")->setValue(12);
    child<QRadioButton>(f, "optPreview")->click();
    child<QPushButton>(f, "cmdSave")->click();
    // In a new file the keys appear in the form's own writing order, and the port is stored as the
    // plain number 12, without padding.
    QCOMPARE(m_folder->read(QStringLiteral("MENJIN.INI")),
             QByteArray("[Defaults]\r\nReadType=3\r\nReaderId=0\r\nComPortId=12\r\nWindowMode=Preview\r\n"));
}

void TestReader2::cancelWritesNothing()
{
    FrmReader2 f;
    f.show();
    child<QRadioButton>(f, "optIdIssuer")->click();
    child<QSpinBox>(f, "spnComPortId")->setValue(4);
    child<QPushButton>(f, "cmdCancel")->click();
    QCOMPARE(f.result(), int(QDialog::Rejected));
    // No file existed before, so its absence proves more than unchanged content would: cancelling
    // must not even create it.
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("MENJIN.INI"))));
}

void TestReader2::failedWriteIsToldAndKeepsTheScreen()
{
    // A folder in the file's place: nothing can be written.
    QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("MENJIN.INI"))));
    FrmReader2 f;
    f.show();
    child<QSpinBox>(f, "spnReaderId")->setValue(4);
    child<QPushButton>(f, "cmdSave")->click();
    QCOMPARE(m_prompter->messages(), QStringList({QStringLiteral("寫入 MENJIN.INI 失敗﹗")}));
    // The dialog must stay open with the typed value, so that the user can try again without
    // entering it anew.
    QVERIFY(f.isVisible());
    QCOMPARE(child<QSpinBox>(f, "spnReaderId")->value(), 4);
}

QTEST_MAIN(TestReader2)
#include "tst_reader2.moc"
