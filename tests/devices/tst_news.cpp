/*
 * Tests the short message form from its grid down to the controller: edits are compared with the
 * rows newsRows() reads back, and sending or withdrawing with the messages a simulated controller
 * holds. The simulated site runs for the whole class, while database, prompter and clock are made
 * anew for each test and the controller is reset. Tests that need the form call registerSite()
 * first, because FrmNews::create() yields nothing while no controller is registered.
 */
#include "devices/forms/news.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "devices/shortmessage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace devices;
using testsupport::child;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestNews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusesToOpenWithoutControllers();
    void gridShowsAndStoresTheSlots();
    void addresseeSetsNameAndCard();
    void sendsTheTickedRowsAndWithdrawsTheCurrentOne();

private:
    void registerSite();
    // Asks the simulator anew at each call, so the result shows what controller 0005 holds at that
    // moment and can be compared before and after a command.
    QJsonArray held() { return m_site->state(QStringLiteral("0005")).value(QStringLiteral("messages")).toArray(); }

    // Shared by all tests and released in cleanupTestCase(); the three members below last for one
    // test.
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestNews::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(
        QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0005")) });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestNews::cleanupTestCase()
{
    m_site.reset();
}

void TestNews::init()
{
    // Both sets of tables are needed: the registry and the orders live beside the message slots.
    // When a check in init() fails, Qt Test skips the test function, so no test runs without its
    // database.
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables, declareNewsTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The fixed moment lies inside the period the sending test uses, 15 March 08:30 to 20 March
    // 18:00, so the result does not depend on the day the test is run.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    // The controller outlives each test. The sending test counts its messages exactly, so it has
    // to start from a reset one.
    QVERIFY(m_site->ok(QStringLiteral("reset 5")));
}

void TestNews::cleanup()
{
    // Released in the reverse order of their creation in init().
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

void TestNews::registerSite()
{
    Registry r;
    QVERIFY(r.load());
    // Mode "1" together with an address makes controller 5 a network controller, reached at the
    // simulator's address.
    QVERIFY(r.setControllerMode(5, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(5, m_site->ip(QStringLiteral("0005"))));
    // A controller's doors are numbered from four times its own number, so door 21 is slot 1 of
    // controller 5.
    QVERIFY(r.setDoorInUse(21, true));
    // The setters work on the loaded registry; store() has to follow them before a form is
    // created.
    QVERIFY(r.store());
    QSqlQuery q(rt::Database::db());
    // This card holder becomes the second entry of the addressee list, after the public message.
    QVERIFY(q.exec(QStringLiteral(
        "INSERT INTO orders(\"用户姓名\", \"卡编号\", \"状态\") VALUES ('王小明', '0000001234', '註冊')")));
}

void TestNews::refusesToOpenWithoutControllers()
{
    tormic::registerForm(QStringLiteral("news"), [](QWidget* parent) { return FrmNews::create(parent); });
    // No registerSite() here: the registry is empty, the factory returns null and createForm()
    // passes that on after the message.
    QVERIFY(!tormic::createForm(QStringLiteral("news"), nullptr));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("文件中沒有控制器號可進行通訊﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
}

void TestNews::gridShowsAndStoresTheSlots()
{
    registerSite();
    std::unique_ptr<FrmNews> f(FrmNews::create());
    QVERIFY(f);
    f->show();
    QCOMPARE(f->windowTitle(), QStringLiteral("發佈短訊"));
    auto* grid = child<QTableView>(*f, "grdNews");
    QAbstractItemModel* m = grid->model();
    QCOMPARE(m->rowCount(), kNewsSlots);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList { "編號", "使用標記", "用戶姓名", "卡號", "開始時間", "結束時間", "發佈內容" }));
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // The slot number is fixed, and the card follows from the chosen name, so neither can be
    // typed.
    QVERIFY(!(m->flags(m->index(0, NewsModel::Slot)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, NewsModel::Card)) & Qt::ItemIsEditable));
    QCOMPARE(m->data(m->index(0, NewsModel::Used)).toString(), QStringLiteral("使用"));

    // Edits go straight to the table; times show as year/month/day hour:minute.
    QVERIFY(m->setData(m->index(2, NewsModel::Used), Qt::Checked, Qt::CheckStateRole));
    // The edit role takes the stored form with seconds, while the display role below shows slashes
    // and drops them.
    QVERIFY(m->setData(m->index(2, NewsModel::Start), QStringLiteral("2024-03-15 08:30:00"), Qt::EditRole));
    QVERIFY(m->setData(m->index(2, NewsModel::Text), QString(250, QLatin1Char('z')), Qt::EditRole));
    QCOMPARE(m->data(m->index(2, NewsModel::Start), Qt::DisplayRole).toString(), QStringLiteral("2024/03/15 08:30"));
    // Rows count from 0 and slots from 1, so index 2 is slot 3.
    const NewsRow stored = newsRows().at(2);
    QVERIFY(stored.used);
    QCOMPARE(stored.start, QStringLiteral("2024-03-15 08:30:00"));
    QCOMPARE(stored.text.size(), kMessageMaxLength);
    // The controller counts bytes: 200 of them are 100 Chinese characters.
    QVERIFY(m->setData(m->index(3, NewsModel::Text), QString(150, QChar(u'訊')), Qt::EditRole));
    QCOMPARE(newsRows().at(3).text, QString(100, QChar(u'訊')));

    // Typed through the grid's editor.
    grid->setCurrentIndex(m->index(2, NewsModel::End));
    // Opens the cell's editor, which is then found as the line edit inside the grid. The text
    // typed there has no seconds; 18:00 is stored as 18:00:00.
    grid->edit(m->index(2, NewsModel::End));
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("2024/03/20 18:00"));
    grid->setCurrentIndex(m->index(3, NewsModel::Text)); // leaving the cell stores it
    QCOMPARE(newsRows().at(2).end, QStringLiteral("2024-03-20 18:00:00"));
}

void TestNews::addresseeSetsNameAndCard()
{
    registerSite();
    std::unique_ptr<FrmNews> f(FrmNews::create());
    f->show();
    auto* grid = child<QTableView>(*f, "grdNews");
    const QModelIndex name = grid->model()->index(1, NewsModel::Name);
    grid->setCurrentIndex(name);
    grid->edit(name);
    auto* box = grid->findChild<QComboBox*>(QStringLiteral("cboAddressee"));
    QVERIFY(box);
    // The public message plus the one card holder from registerSite().
    QCOMPARE(box->count(), 2);
    QVERIFY(box->itemText(0).startsWith(QStringLiteral("公共消息")));
    QVERIFY(box->itemText(0).endsWith(QStringLiteral("4294967295")));
    // This changes the editor alone. The move to another cell below commits it, and that one
    // commit writes both the name and the card column.
    box->setCurrentIndex(1);
    grid->setCurrentIndex(grid->model()->index(2, NewsModel::Name)); // leaving the cell stores it
    QCOMPARE(newsRows().at(1).name, QStringLiteral("王小明"));
    QCOMPARE(newsRows().at(1).card, QStringLiteral("0000001234"));
    QCOMPARE(grid->model()->data(grid->model()->index(1, NewsModel::Card)).toString(), QStringLiteral("0000001234"));
}

void TestNews::sendsTheTickedRowsAndWithdrawsTheCurrentOne()
{
    registerSite();
    // The slots are filled in the table before the form is created, so the form finds them there
    // on opening.
    for (int slot : { 2, 4 }) {
        QSqlQuery q(rt::Database::db());
        QVERIFY(
            q.prepare(QStringLiteral("UPDATE news SET \"使用标记\" = 1, \"卡编号\" = '4294967295', \"开始时间\" = "
                                     "'2024-03-15 08:30:00', \"结束时间\" = '2024-03-20 18:00:00', \"发布内容\" = ? "
                                     "WHERE \"编号\" = ?")));
        q.addBindValue(QStringLiteral("message %1").arg(slot));
        // Slot numbers are stored as two digits: 2 is looked up as "02". An UPDATE that matches no
        // row still succeeds, so a wrong key would show up in the count of held messages further
        // down.
        q.addBindValue(QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0')));
        QVERIFY(q.exec());
    }
    std::unique_ptr<FrmNews> f(FrmNews::create());
    f->show();
    QVERIFY(child<QComboBox>(*f, "cboController")->currentText().startsWith(QStringLiteral("0005 ")));
    child<QPushButton>(*f, "cmdSend")->click();
    // Two rows are sent, but one message reports the whole transfer.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("下發短消息成功﹗") });
    QCOMPARE(held().size(), 2);

    // Withdrawing acts on the grid's current row.
    auto* grid = child<QTableView>(*f, "grdNews");
    // Row 3 is slot 4, so withdrawing it has to leave slot 2 as the one message held.
    grid->setCurrentIndex(grid->model()->index(3, NewsModel::Text));
    child<QPushButton>(*f, "cmdStop")->click();
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("終止成功﹗"));
    QCOMPARE(held().size(), 1);
    QCOMPARE(held()[0].toObject().value(QStringLiteral("index")).toInt(), 2);
    QVERIFY(newsRows().at(3).used); // the row keeps its tick and text
    QCOMPARE(newsRows().at(3).text, QStringLiteral("message 4"));
}

QTEST_MAIN(TestNews)
#include "tst_news.moc"
