/*
 * Checks the dialog that picks a door in use and a group and packs them, with the door's
 * connection data, into one string. Each test gets an open database and a scripted prompter that
 * records messages; the tests then set up the door table before they construct the dialog, which
 * judges at construction whether it is ready. OK yields the string and Cancel an empty one.
 */
#include "cards/forms/doorpicker.h"
#include "cardsfixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace cards;

class TestTimlimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        rt::Database::close();
    }
    void noDoorInUseRefusesToOpen();
    void buildsTheStringOfThePick_data();
    void buildsTheStringOfThePick();
    void cancelGivesEmptyText();

private:
    // The door must already have a row, since an UPDATE that matches none still succeeds. Values
    // bind in the order of the question marks, so the door number comes last, for the WHERE
    // clause.
    void useDoor(const QString& door, int port, const QString& type, const QString& mode, const QString& ip)
    {
        QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 1, \"通讯端口\" = ?, \"设备类型\" = ?, "
                                                  "\"通讯方式\" = ?, \"ip地址\" = ?, \"门名\" = ? WHERE \"门编号\" = ?"),
                                   { port, type, mode, ip, QStringLiteral("大門"), door }));
    }
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestTimlimit::noDoorInUseRefusesToOpen()
{
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 0")));
    FrmTimlimit dialog;
    QVERIFY(!dialog.ready());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("文件中沒有門機號可進行登錄﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // Messages accumulate, so they are cleared to show that pick() reports the missing door once
    // by itself.
    m_prompter->clear();
    QCOMPARE(FrmTimlimit::pick(), QString());
    QCOMPARE(m_prompter->messages().size(), 1);
}

void TestTimlimit::buildsTheStringOfThePick_data()
{
    QTest::addColumn<int>("doorIndex");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("expected");
    // The parts are door 0005, controller 0001 (5 / 4), group 00, port 012, type A, mode 1 and the
    // address. Door 13 likewise gives controller 0003, and its blank address adds nothing.
    QTest::newRow("at once") << 0 << 0 << "0005000100012A1127.0.0.1";
    QTest::newRow("port 12, no address") << 1 << 5 << "0013000305012F0";
    QTest::newRow("full address") << 2 << 15 << "0020000515255A1192.168.100.200";
}

void TestTimlimit::buildsTheStringOfThePick()
{
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 0")));
    // The doors are marked out of order on purpose: the list must run 0005, 0013, 0020 for the row
    // indices to fit.
    useDoor(QStringLiteral("0020"), 255, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("192.168.100.200"));
    useDoor(QStringLiteral("0005"), 12, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("127.0.0.1      "));
    useDoor(QStringLiteral("0013"), 12, QStringLiteral("F"), QStringLiteral("0"), QStringLiteral("               "));
    FrmTimlimit dialog;
    QVERIFY(dialog.ready());
    auto* doors = dialog.findChild<QComboBox*>(QStringLiteral("cboDoor"));
    auto* groups = dialog.findChild<QComboBox*>(QStringLiteral("cboGroup"));
    QCOMPARE(doors->count(), 3);
    QVERIFY(doors->itemText(0).startsWith(QStringLiteral("0005 大門")));
    QCOMPARE(groups->count(), 16);
    QCOMPARE(groups->itemText(15), QStringLiteral("15#應用群組"));
    QFETCH(int, doorIndex);
    QFETCH(int, group);
    QFETCH(QString, expected);
    // The first row leaves both boxes untouched, so it checks what the dialog preselects.
    if (doorIndex || group) {
        doors->setCurrentIndex(doorIndex);
        groups->setCurrentIndex(group);
    }
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), expected);
    // FrmTimlimit has its own result() returning the string, which hides the dialog code; hence
    // the qualified call.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
}

void TestTimlimit::cancelGivesEmptyText()
{
    useDoor(QStringLiteral("0005"), 1, QStringLiteral("A"), QStringLiteral("0"), QString(15, QLatin1Char(' ')));
    FrmTimlimit dialog;
    QVERIFY(dialog.ready());
    dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    QCOMPARE(dialog.result(), QString());
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestTimlimit)
#include "tst_timlimit.moc"
