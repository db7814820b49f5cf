/*
 * Runs the card collection screen against a scripted serial port and checks the cardinfo rows, the
 * messages and the running total. The COM server that provides the screen's control is registered
 * once; each test then gets its own folder, prompter, clock and form, and the form's control is
 * handed the scripted port. A test picks controllers with choose, queues the device's replies with
 * transfer and clicks cmdOK. The replies must be queued first, since the click runs the whole
 * collection before it returns. If the run ends in the modal table view, a ViewCloser must already
 * be polling, or the click would never come back.
 */
#include "cardreader/hexcodec.h"
#include "cardreader/serialhost.h"
#include "cardreader/testing/scriptedserial.h"
#include "cards/cardlist.h"
#include "cards/forms/getcard.h"
#include "intakefixture.h"
#include "platform/com/host.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjprogress.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cards;
using intaketest::IntakeFolder;

namespace {

// Appends the XOR of all the bytes as one more byte, so the count 0002 (00 xor 02 = 02) is sent as
// 000202.
QString withCheck(const QString& hex)
{
    return hex + ostrel::byteToHex(ostrel::xorOf(QByteArray::fromHex(hex.toLatin1())));
}

// The device side of one controller's transfer: accepts the request, the
// record length, the count, then the given records.
void transfer(ostrel::ScriptedSerial& port, const QString& countHex, const QStringList& records, int firstAfter = 5)
{
    // Tests leave firstAfter at 5 for the first transfer of a run and pass 6 for each later one.
    port.afterHex(firstAfter, QStringLiteral("26"));
    // Hex 12 is 18 bytes, the size of the 36-digit records below. Unlike the count and the
    // records, this byte goes out without a check byte.
    port.afterHex(1, QStringLiteral("12"));
    port.afterHex(1, withCheck(countHex));
    for (const QString& r : records)
        port.afterHex(1, withCheck(r));
}

QStringList rows()
{
    QStringList out;
    QSqlQuery q(rt::Database::db());
    // Ordering by rowid returns the rows in the order they were inserted, so the expected lists
    // also prove the order in which controllers were read.
    q.exec(QStringLiteral("SELECT \"门编号\", \"用户编号\", \"卡编号\" FROM \"cardinfo\" ORDER BY rowid"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    return out;
}

// Closes the table view of the run once it is up, after noting its headers and row count.
class ViewCloser {
public:
    // The view runs its own event loop inside the cmdOK click, so the test cannot act on it
    // directly; the timer fires within that loop. Create the closer before clicking.
    ViewCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* view = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Until the view is the active modal widget, each tick does nothing and the timer
            // tries again 20 ms later.
            if (!view || view->objectName() != QLatin1String("frmCardinfo"))
                return;
            // Stopped before anything is noted, so headers and count are recorded once.
            m_poll.stop();
            auto* grid = view->findChild<QTableView*>(QStringLiteral("grdCardinfo"));
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                shown << grid->model()->headerData(c, Qt::Horizontal).toString();
            // The row count goes in after the headers, which is why tests read it with
            // shown.last().
            shown << QString::number(grid->model()->rowCount());
            // Ends the view's event loop and lets the blocked click return.
            view->reject();
        });
        m_poll.start(20);
    }
    QStringList shown;

private:
    QTimer m_poll;
};

// These records carry no controller number of their own: kRecord1 becomes door 0001 when
// controller 1 sends it and 0012 when controller 12 does, with person 000001 and card 0000000001
// both times.
const QString kRecord1 = QStringLiteral("00015500000001000FFFFFFFFFFFFF88FC00");
const QString kRecord2 = QStringLiteral("00025500000002FFFFFFFFFFFFFFFF88FC00");
const QString kRecord3 = QStringLiteral("00035500000003FFFFFFFFFFFFFFFF88FC00");

} // namespace

class TestGetcard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { tormic::releaseApp(); }
    void opensWithTheControllersInUse();
    void collectsEveryChosenControllerAndShowsTheRows();
    void failedControllerIsReportedAndNotCounted();
    void withoutTheViewTheRunEndsWithItsMessage();
    void noCardsAnywhereEndsWithItsMessage();
    void aPortTheControlRefusesIsToldAndTheScreenLivesOn();

private:
    void choose(const QStringList& numbers);

    // Lives as long as the test class, because the registration made once in initTestCase is used
    // by every later form.
    QTemporaryDir m_registry;
    std::unique_ptr<IntakeFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
    FrmGetcard* m_form = nullptr;
    // Not owned: the control's host holds the port through a unique_ptr, so this pointer is good
    // only while that host keeps it.
    ostrel::ScriptedSerial* m_port = nullptr;
    int m_commPortAtOpen = 0;
};

void TestGetcard::initTestCase()
{
    // Must be set before registerServer, so that the registration goes to the temporary file.
    qputenv("VARNEL_COM_REGISTRY", m_registry.filePath(QStringLiteral("registry.json")).toLocal8Bit());
    com::Server server(QDir(qEnvironmentVariable("VARNEL_PROGRAM_DIR")).filePath(QStringLiteral("libostrel.so")));
    QString why;
    QVERIFY2(server.load(&why), qPrintable(why));
    QCOMPARE(server.registerServer(), com::S_OK);
}

void TestGetcard::init()
{
    m_folder = std::make_unique<IntakeFolder>();
    QVERIFY(m_folder->open());
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>();
    // Doors in use at controllers 0001, 0002 and 0012.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 1 WHERE rowid IN (5, 6, 9, 49)")));
    // Has to be written before create(), which reads the port number while building the form.
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("5"));
    m_form = FrmGetcard::create();
    QVERIFY(m_form);
    m_form->show();
    auto* host = qobject_cast<ostrel::SerialHost*>(m_form->control());
    QVERIFY(host);
    // Read before the serial component is replaced, so it shows the port the form itself set from
    // the ini value 5.
    m_commPortAtOpen = m_form->control()->property("CommPort").toInt();
    // The port and the host's link are given the same clock, so both sides measure time alike.
    m_port = new ostrel::ScriptedSerial(m_clock.get());
    host->setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(m_port));
    host->setLinkClock(m_clock.get());
}

void TestGetcard::cleanup()
{
    // The form goes first: its control holds the scripted port and a plain pointer to the clock,
    // so the clock must outlive it. The folder with the database goes last.
    delete m_form;
    m_form = nullptr;
    m_clock.reset();
    m_prompter.reset();
    m_folder.reset();
}

void TestGetcard::choose(const QStringList& numbers)
{
    auto* source = m_form->findChild<QListWidget*>(QStringLiteral("lstSource"));
    // Sets every entry, so a selection left from before is cleared. Entries are matched by the
    // number taken from their text, such as 0012 from "  0012      12#控制器"; a number without an
    // entry selects nothing.
    for (int i = 0; i < source->count(); ++i)
        source->item(i)->setSelected(numbers.contains(controllerOfEntry(source->item(i)->text())));
    // cmdOK is disabled when the screen opens, and click() on a disabled button does nothing, so a
    // run needs this step first.
    m_form->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
}

void TestGetcard::opensWithTheControllersInUse()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("采集注册卡号"));
    auto* source = m_form->findChild<QListWidget*>(QStringLiteral("lstSource"));
    QCOMPARE(source->count(), 3);
    QCOMPARE(source->item(2)->text(), QStringLiteral("  0012      12#控制器"));
    QVERIFY(m_form->findChild<QCheckBox*>(QStringLiteral("chkView"))->isChecked());
    QVERIFY(!m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled());
    QCOMPARE(m_form->control()->objectName(), QStringLiteral("OleZqmjComm"));
    QCOMPARE(m_commPortAtOpen, 5);
    QVERIFY(!m_form->findChild<tormic::MjProgressBar*>(QStringLiteral("mjprogressbar"))->isVisible());
}

void TestGetcard::collectsEveryChosenControllerAndShowsTheRows()
{
    // A leftover row from before the run. It is missing from the rows expected below, which shows
    // that a collection starts by emptying the table.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"cardinfo\"(\"用户编号\") VALUES ('000077')")));
    choose({ QStringLiteral("0001"), QStringLiteral("0012") });
    transfer(*m_port, QStringLiteral("0002"), { kRecord1, kRecord2 });
    transfer(*m_port, QStringLiteral("0001"), { kRecord1 }, 6);
    ViewCloser closer;
    const QStringList& shown = closer.shown;
    m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // No step left means that both controllers were asked and every scripted reply was consumed.
    QCOMPARE(m_port->pendingSteps(), 0);
    QCOMPARE(rows(), QStringList({ QStringLiteral("0001 000001 0000000001"), QStringLiteral("0001 000002 0000000002"),
                                   QStringLiteral("0012 000001 0000000001") }));
    // Two records from controller 1 plus one from controller 12.
    QCOMPARE(m_form->total(), 3);
    QVERIFY(m_prompter->shown.isEmpty());
    // Skips the first three headers and compares columns four to seven.
    QCOMPARE(shown.mid(3, 4), QStringList({ QStringLiteral("卡编号"), QStringLiteral("有效期限"), QStringLiteral("控制器编号"),
                                            QStringLiteral("一门群组") }));
    QCOMPARE(shown.last(), QStringLiteral("3"));
    // The requests went to slave 1, then slave 12.
    QVERIFY(m_port->writtenHex().startsWith(QStringLiteral("01 03")));
    // The address byte is hexadecimal, so 0C is controller 12.
    QVERIFY(m_port->writtenHex().contains(QStringLiteral("0C 03")));
    QVERIFY(m_form->findChild<tormic::MjProgressBar*>(QStringLiteral("mjprogressbar"))->isVisible());
}

void TestGetcard::failedControllerIsReportedAndNotCounted()
{
    choose({ QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0012") });
    transfer(*m_port, QStringLiteral("0001"), { kRecord1 });
    // Announces two records but delivers one, so the exchange fails while waiting for the second.
    transfer(*m_port, QStringLiteral("0002"), { kRecord2 }, 6); // then silent: one record missing
    // The run must go on to controller 12 after the failure, and this script is consumed only if
    // it does.
    transfer(*m_port, QStringLiteral("0001"), { kRecord3 }, 6);
    ViewCloser closer;
    m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(m_port->pendingSteps(), 0);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("与[0002]号控制器通讯失败！") });
    QCOMPARE(m_prompter->shown.value(0).title, QStringLiteral("通讯错误"));
    QCOMPARE(m_prompter->shown.value(0).type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 0);
    // The failed controller's rows received before the failure stay; its records are not counted.
    QCOMPARE(rows(), QStringList({ QStringLiteral("0001 000001 0000000001"), QStringLiteral("0002 000002 0000000002"),
                                   QStringLiteral("0012 000003 0000000003") }));
    // One record each from 0001 and 0012. The view below still shows 3, because it counts table
    // rows, including the one kept from 0002.
    QCOMPARE(m_form->total(), 2);
    QCOMPARE(closer.shown.last(), QStringLiteral("3"));
}

void TestGetcard::noCardsAnywhereEndsWithItsMessage()
{
    // The view stays ticked but no ViewCloser is needed: with a total of 0 the run ends in a
    // message instead of the table.
    choose({ QStringLiteral("0001"), QStringLiteral("0002") });
    transfer(*m_port, QStringLiteral("0000"), {});
    m_port->afterHex(6, QStringLiteral("26")); // accepted, then silent: a failed exchange
    m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(m_prompter->messages(), QStringList({ QStringLiteral("与[0002]号控制器通讯失败！"), QStringLiteral("机内没有注册卡号！") }));
    // A failed controller is reported without a beep, as the previous test shows, so this one
    // belongs to the closing message.
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_form->total(), 0);
}

void TestGetcard::withoutTheViewTheRunEndsWithItsMessage()
{
    m_form->findChild<QCheckBox*>(QStringLiteral("chkView"))->setChecked(false);
    choose({ QStringLiteral("0002") });
    transfer(*m_port, QStringLiteral("0000"), {});
    m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // Zero cards were collected here too, yet with the view unticked the run reports completion
    // rather than an empty result.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("采集注册卡号完成！") });
    QCOMPARE(m_prompter->beeps, 1);
    QVERIFY(rows().isEmpty());
    QVERIFY(!m_form->findChild<tormic::MjProgressBar*>(QStringLiteral("mjprogressbar"))->isVisible());
}

void TestGetcard::aPortTheControlRefusesIsToldAndTheScreenLivesOn()
{
    // A fresh install: no [Defaults] ComPortId, so the port number is 0, which the
    // control's serial component refuses with a COM error.
    delete m_form;
    // Cleared at once, because a failed check below returns early and cleanup would otherwise
    // delete the same form twice. The port from init went with the form, so m_port is replaced
    // further down.
    m_form = nullptr;
    QVERIFY(QFile::remove(rt::iniPath()));
    // Drops anything recorded so far, so the error below can only come from create().
    m_prompter->clear();
    m_form = FrmGetcard::create();
    QVERIFY(m_form);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("读卡控件错误 8002：Invalid port number") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("错误"));
    m_form->show();

    // The screen works on: a collection through the control runs to its end.
    auto* host = qobject_cast<ostrel::SerialHost*>(m_form->control());
    m_port = new ostrel::ScriptedSerial(m_clock.get());
    host->setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(m_port));
    host->setLinkClock(m_clock.get());
    m_form->findChild<QCheckBox*>(QStringLiteral("chkView"))->setChecked(false);
    choose({ QStringLiteral("0001") });
    transfer(*m_port, QStringLiteral("0001"), { kRecord1 });
    // Removes the port error, leaving only the message of the run to compare.
    m_prompter->clear();
    m_form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("采集注册卡号完成！") });
    QCOMPARE(rows(), QStringList { QStringLiteral("0001 000001 0000000001") });
}

QTEST_MAIN(TestGetcard)
#include "tst_getcard.moc"
