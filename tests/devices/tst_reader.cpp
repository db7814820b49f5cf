/*
 * Checks the FrmReader dialog against a real MENJIN.INI in a temporary program folder. Each test
 * writes or omits the file, opens the form, works its named widgets through child() and then looks
 * at the widgets, the dialog result or the bytes of the file. The folder has to be filled before
 * the form is constructed, because the stored keys are expected in the widgets straight after
 * construction.
 */
#include "devices/forms/reader.h"
#include "platform/runtime/codepage.h"
#include "tests/support/testsupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using devices::FrmReader;
using testsupport::child;

class TestReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        // Members go in the reverse of the order in which init() made them, so the folder outlives
        // the prompter.
        m_prompter.reset();
        m_folder.reset();
    }

    void opensOnTheStoredKeys_data();
    void opensOnTheStoredKeys();
    void savesTheThreeKeysAfterAChange();
    void cancelLeavesTheFileUntouched();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestReader::opensOnTheStoredKeys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("readerId");
    QTest::addColumn<int>("readerTou");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("no file") << QByteArray() << 0 << 0 << true;
    QTest::newRow("stored") << QByteArray("[Defaults]\r\nReaderId=12\r\nReaderTou=3\r\nWindowMode=Preview\r\n") << 12 << 3
                            << false;
    // The id is cut to its first three characters before it becomes a number: "1234" gives 123,
    // not 1234 brought down to 254.
    QTest::newRow("four digits read as three") << QByteArray("[Defaults]\r\nReaderId=1234\r\n") << 123 << 0 << true;
    // Values that survive the cut are then held by the box limits, so 999 becomes 254 and 9
    // becomes 4.
    QTest::newRow("above the box") << QByteArray("[Defaults]\r\nReaderId=999\r\nReaderTou=9\r\n") << 254 << 4 << true;
    // Here one character is read: "37" gives 3. Reading both would give 37 and leave the box at 4.
    QTest::newRow("reader read as one character") << QByteArray("[Defaults]\r\nReaderTou=37\r\n") << 0 << 3 << true;
    // An empty WindowMode counts like a missing one and selects the overlay; other text must match
    // "Overlay" exactly once outer blanks are gone.
    QTest::newRow("empty keys") << QByteArray("[Defaults]\r\nReaderId=\r\nWindowMode=\r\n") << 0 << 0 << true;
    QTest::newRow("overlay with blanks") << QByteArray("[Defaults]\r\nWindowMode= Overlay \r\n") << 0 << 0 << true;
    QTest::newRow("overlay in lower case") << QByteArray("[Defaults]\r\nWindowMode=overlay\r\n") << 0 << 0 << false;
    QTest::newRow("any other text") << QByteArray("[Defaults]\r\nWindowMode=Window\r\n") << 0 << 0 << false;
}

void TestReader::opensOnTheStoredKeys()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, readerId);
    QFETCH(int, readerTou);
    QFETCH(bool, overlay);
    if (!ini.isEmpty())
        QVERIFY(m_folder->write(QStringLiteral("MENJIN.INI"), ini));
    FrmReader f;
    QCOMPARE(f.windowTitle(), QStringLiteral("設置當前默認機號"));
    QCOMPARE(child<QSpinBox>(f, "spnReaderId")->value(), readerId);
    QCOMPARE(child<QSpinBox>(f, "spnReaderTou")->value(), readerTou);
    QCOMPARE(child<QRadioButton>(f, "optOverlay")->isChecked(), overlay);
    QCOMPARE(child<QRadioButton>(f, "optPreview")->isChecked(), !overlay);
    // Filling the widgets from the file must not count as a change by the user.
    QVERIFY(!child<QPushButton>(f, "cmdSave")->isEnabled());
}

void TestReader::savesTheThreeKeysAfterAChange()
{
    FrmReader f;
    f.show();
    auto* save = child<QPushButton>(f, "cmdSave");
    auto* id = child<QSpinBox>(f, "spnReaderId");
    QCOMPARE(id->maximum(), 254);
    QCOMPARE(id->toolTip(), QStringLiteral("輸入0─254的值"));
    QCOMPARE(child<QSpinBox>(f, "spnReaderTou")->maximum(), 4);
    id->setValue(7);
    QVERIFY(save->isEnabled());
    child<QRadioButton>(f, "optPreview")->click();
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // ReaderTou was never touched, yet it is written with its shown value 0; saving writes all
    // three keys and creates the file.
    QCOMPARE(m_folder->read(QStringLiteral("MENJIN.INI")),
             QByteArray("[Defaults]\r\nReaderId=7\r\nReaderTou=0\r\nWindowMode=Preview\r\n"));
}

void TestReader::cancelLeavesTheFileUntouched()
{
    const QByteArray ini("[Defaults]\r\nReaderId=3\r\n");
    QVERIFY(m_folder->write(QStringLiteral("MENJIN.INI"), ini));
    FrmReader f;
    f.show();
    child<QSpinBox>(f, "spnReaderId")->setValue(9);
    child<QSpinBox>(f, "spnReaderTou")->setValue(2);
    child<QPushButton>(f, "cmdCancel")->click();
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(m_folder->read(QStringLiteral("MENJIN.INI")), ini);
}

QTEST_MAIN(TestReader)
#include "tst_reader.moc"
