/*
 * Tests the short messages that are stored in news rows and sent to door controllers. The smaller
 * tests cover the encoding of times, card and slot numbers and the two lists read from the
 * database. The others pass rows to sendMessages() or withdrawMessage() and compare three things:
 * the return value, the messages shown to the user and what the simulated controller holds
 * afterwards. One simulated site serves the whole class, so init() resets controller 5 before each
 * test; folder, prompter and clock are made anew.
 */
#include "devices/paramtables.h"
#include "devices/shortmessage.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

using namespace devices;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestShortMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void timeText_data();
    void timeText();
    void cardArguments();
    void newsSlotsAndAddressees();

    void sendsTickedCompleteRowsWithHalfASecondBetween();
    void refusalEndsTheSending();
    void characterTheControllerCannotShowIsRefused();
    void nothingTickedShowsNothing();
    void withdrawsARowTickedOrNot();
    void openFailure();

private:
    NewsRow row(const QString& slot, bool used, const QString& card, const QString& start, const QString& end,
        const QString& text);
    QJsonArray messages(const QString& number);
    CommFields controller5();

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestShortMessage::initTestCase()
{
    // Started once for all tests; the state of its controller is cleared in init() instead.
    m_site = std::make_unique<ProgramSite>(
        QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0005")) });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestShortMessage::cleanupTestCase()
{
    m_site.reset();
}

void TestShortMessage::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // With a test clock the pauses between messages can be measured exactly, through
    // monotonicMs().
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2006, 3, 14), QTime(23, 59, 50)));
    // Takes back a failure that an earlier test switched on, such as the one in
    // withdrawsARowTickedOrNot(); otherwise it would reach into the next test.
    QVERIFY(m_site->ok(QStringLiteral("fail 5 off")));
    QVERIFY(m_site->ok(QStringLiteral("reset 5")));
}

void TestShortMessage::cleanup()
{
    // Runs after every test, although newsSlotsAndAddressees() alone opens the database here.
    // Clearing the schema keeps its table declarations from carrying over.
    rt::Database::close();
    rt::Schema::clear();
    m_clock.reset();
    m_prompter.reset();
    m_folder.reset();
}

NewsRow TestShortMessage::row(
    const QString& slot, bool used, const QString& card, const QString& start, const QString& end, const QString& text)
{
    // The record number stays unset: rows built here never come from the database and are only
    // passed to the sending functions.
    NewsRow r;
    r.slot = slot;
    r.used = used;
    r.card = card;
    r.start = start;
    r.end = end;
    r.text = text;
    return r;
}

QJsonArray TestShortMessage::messages(const QString& number)
{
    // Reads what the simulator really received, so tests need not rely on the return value of the
    // code they check.
    return m_site->state(number).value(QStringLiteral("messages")).toArray();
}

CommFields TestShortMessage::controller5()
{
    return { QStringLiteral("0005"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0005")) };
}

void TestShortMessage::timeText_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    // Each value is one byte in hex: year without the century, month, day, hour, minute, first for
    // the start and then for the end. 2006-03-15 08:30 gives 06 03 0F 08 1E, and 2006-03-20 18:00
    // gives 06 03 14 12 00.
    QTest::newRow("hex values, not decimal digits")
        << QDateTime(QDate(2006, 3, 15), QTime(8, 30)) << QDateTime(QDate(2006, 3, 20), QTime(18, 0))
        << "06030F081E0603141200";
    // Year 10 must become 0A, and 23:59 becomes 17 3B.
    QTest::newRow("year ending in 10") << QDateTime(QDate(2010, 12, 31), QTime(23, 59))
                                       << QDateTime(QDate(2011, 1, 1), QTime(0, 0)) << "0A0C1F173B0B01010000";
    // The order of the two times is not checked or swapped at this level.
    QTest::newRow("end before start, as entered")
        << QDateTime(QDate(2024, 5, 2), QTime(9, 0)) << QDateTime(QDate(2024, 5, 1), QTime(9, 0))
        << "1805020900180501"
           "0900";
}

void TestShortMessage::timeText()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    QCOMPARE(messageTimeText(start, end), text);
}

void TestShortMessage::cardArguments()
{
    // This number fills all 32 bits and would be -1 as a signed value, so the comparison is made
    // unsigned.
    QCOMPARE(quint32(cardArgument(QStringLiteral("4294967295"))), 4294967295u);
    // Leading zeros are padding: the text is read as a decimal number, not as octal.
    QCOMPARE(cardArgument(QStringLiteral("0012345678")), 12345678);
    // An empty card gives 0, the number that is later sent for a row without an addressee.
    QCOMPARE(cardArgument(QString()), 0);
    QCOMPARE(slotArgument(QStringLiteral("07")), 7);
}

void TestShortMessage::newsSlotsAndAddressees()
{
    rt::Schema::clear();
    // Tables must be declared before open(), and the schema is cleared first to start from a known
    // state.
    declareParameterTables();
    declareNewsTables();
    QVERIFY(rt::Database::open());
    const QList<NewsRow> rows = newsRows();
    // The slots exist without being added by the test: a new database already offers numbered,
    // unticked rows from 01 to 10.
    QCOMPARE(rows.size(), kNewsSlots);
    QCOMPARE(rows.first().slot, QStringLiteral("01"));
    QCOMPARE(rows.last().slot, QStringLiteral("10"));
    QVERIFY(!rows.first().used);
    QVERIFY(storeNewsField(rows[1].recno, QStringLiteral("发布内容"), QStringLiteral("開會")));
    QVERIFY(!storeNewsField(rows[1].recno, QStringLiteral("编号"), QStringLiteral("99"))); // not editable
    QCOMPARE(newsRows().at(1).text, QStringLiteral("開會"));

    // The query is local, so it is gone before cleanup() closes the database.
    QSqlQuery q(rt::Database::db());
    for (const auto& [name, card, state] : { std::tuple { "王小明", "0000001234", "註冊" },
             std::tuple { "李四", "0000005678", "註銷" }, std::tuple { "張三", "0000009999", "註冊" } }) {
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO orders(\"用户姓名\", \"卡编号\", \"状态\") VALUES (?, ?, ?)")));
        q.addBindValue(QString::fromUtf8(name));
        q.addBindValue(QString::fromUtf8(card));
        q.addBindValue(QString::fromUtf8(state));
        QVERIFY(q.exec());
    }
    const QList<Addressee> list = addressees();
    // Three entries from three orders, but not the same three: the public entry comes first, and
    // the order whose state is 註銷 is left out.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].name, QStringLiteral("公共消息"));
    // The public entry carries the largest 32-bit number as its card; messages for everybody are
    // sent to it.
    QCOMPARE(list[0].card, QStringLiteral("4294967295"));
    QCOMPARE(list[1].name, QStringLiteral("王小明"));
    QCOMPARE(list[2].card, QStringLiteral("0000009999"));
}

void TestShortMessage::sendsTickedCompleteRowsWithHalfASecondBetween()
{
    const QString s = QStringLiteral("2006-03-15 08:30:00");
    const QString e = QStringLiteral("2006-03-20 18:00:00");
    const QList<NewsRow> rows {
        row("01", true, "4294967295", s, e, "  全體注意  "),
        row("02", true, "0000001234", s, QString(), "no end"), // skipped
        row("03", false, "0000001234", s, e, "not ticked"), // skipped
        row("04", true, "0000001234", s, e, "   "), // skipped
        row("05", true, QString(), s, e, "nobody chosen"),
    };
    const qint64 before = m_clock->monotonicMs();
    QCOMPARE(sendMessages(controller5(), 0, rows), 2);
    // Two messages at 500 ms each give 1000. The pause also follows the last one, and skipped rows
    // cost no time.
    QCOMPARE(m_clock->monotonicMs() - before, 1000); // half a second after each one sent
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("下發短消息成功﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    const QJsonArray held = messages(QStringLiteral("0005"));
    QCOMPARE(held.size(), 2);
    QCOMPARE(held[0].toObject().value(QStringLiteral("card")).toInteger(), 4294967295LL);
    QCOMPARE(held[0].toObject().value(QStringLiteral("index")).toInt(), 1);
    QCOMPARE(held[0].toObject().value(QStringLiteral("period")).toString(), QStringLiteral("06030F081E0603141200"));
    // The simulator reports the text as hex of its code page bytes, so it is turned back before
    // comparing. The outer blanks of the row's text are gone.
    QCOMPARE(rt::decode(QByteArray::fromHex(held[0].toObject().value(QStringLiteral("text")).toString().toLatin1())),
        QStringLiteral("全體注意"));
    QCOMPARE(held[1].toObject().value(QStringLiteral("card")).toInteger(), 0);
    // The index is the slot number and not the position among the sent messages: the second
    // message keeps index 5.
    QCOMPARE(held[1].toObject().value(QStringLiteral("index")).toInt(), 5);
}

void TestShortMessage::refusalEndsTheSending()
{
    const QString s = QStringLiteral("2006-03-15 08:30:00");
    const QString e = QStringLiteral("2006-03-20 18:00:00");
    QList<NewsRow> rows { row("01", true, "4294967295", s, e, "one"), row("02", true, "4294967295", s, e, "two"),
        row("03", true, "4294967295", s, e, "three") };
    // The simulator takes a text of at most 200 bytes: the second row is refused.
    rows[1].text = QString(201, QLatin1Char('x'));
    // The count covers messages sent before the refusal. The third row is valid but is not tried
    // any more.
    QCOMPARE(sendMessages(controller5(), 0, rows), 1);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0005]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("通訊錯誤"));
    // The first message stays on the controller; a later refusal does not withdraw it.
    const QJsonArray held = messages(QStringLiteral("0005"));
    QCOMPARE(held.size(), 1);
    QCOMPARE(held[0].toObject().value(QStringLiteral("index")).toInt(), 1);
}

void TestShortMessage::characterTheControllerCannotShowIsRefused()
{
    const QString s = QStringLiteral("2006-03-15 08:30:00");
    const QString e = QStringLiteral("2006-03-20 18:00:00");
    const QList<NewsRow> rows { row("01", true, "4294967295", s, e, "明天停電"),
        row("02", true, "4294967295", s, e, "我们明天开会"), row("03", false, "4294967295", s, e, "们") };
    // All ticked texts are examined before sending starts, so the flawless first row is held back
    // as well.
    QCOMPARE(sendMessages(controller5(), 9600, rows), 0);
    // The user is told the slot and the character, enough to find and correct the text.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("短訊[02]中的「们」控制器無法顯示﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QVERIFY(messages(QStringLiteral("0005")).isEmpty()); // nothing was sent, not even the first
}

void TestShortMessage::nothingTickedShowsNothing()
{
    const QList<NewsRow> rows { row("01", false, "", "2006-03-15 08:30:00", "2006-03-20 18:00:00", "x") };
    QCOMPARE(sendMessages(controller5(), 0, rows), 0);
    // No success message either: with nothing to send, the function returns silently.
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(ZqOpenCommPort("NET", 1868) > 0); // it was closed again
    // Gives the port back, so the tests that follow can open it.
    ZqCloseCommPort();
}

void TestShortMessage::withdrawsARowTickedOrNot()
{
    const QString s = QStringLiteral("2006-03-15 08:30:00");
    const QString e = QStringLiteral("2006-03-20 18:00:00");
    NewsRow r = row("03", true, "0000001234", s, e, "hello");
    QCOMPARE(sendMessages(controller5(), 0, { r }), 1);
    QCOMPARE(messages(QStringLiteral("0005")).size(), 1);
    m_prompter->clear();
    // Withdrawing does not depend on the tick, since a row may have been unticked after its
    // message was sent.
    r.used = false;
    QVERIFY(withdrawMessage(controller5(), 0, r));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("終止成功﹗") });
    QVERIFY(messages(QStringLiteral("0005")).isEmpty());

    // Makes the simulator fail this one command. The connection still opens, so the message speaks
    // of failed communication and not of the port.
    QVERIFY(m_site->ok(QStringLiteral("fail 5 SetShowMessage")));
    m_prompter->clear();
    r.slot = QStringLiteral("04");
    QVERIFY(!withdrawMessage(controller5(), 0, r));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0005]號控制器通訊失敗﹗") });
}

void TestShortMessage::openFailure()
{
    // Fields for which no port can be opened; both functions must stop there, before reaching a
    // controller.
    const CommFields nowhere { QStringLiteral("0007"), QStringLiteral("0"), 200, QString() };
    const NewsRow r = row("01", true, "", "2006-03-15 08:30:00", "2006-03-20 18:00:00", "x");
    QCOMPARE(sendMessages(nowhere, 9600, { r }), 0);
    QVERIFY(!withdrawMessage(nowhere, 9600, r));
    // One message per call, so each function reports the failure itself and neither tries a second
    // time.
    QCOMPARE(
        m_prompter->messages(), (QStringList { QStringLiteral("打開端口錯誤﹗"), QStringLiteral("打開端口錯誤﹗") }));
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
}

QTEST_MAIN(TestShortMessage)
#include "tst_shortmessage.moc"
