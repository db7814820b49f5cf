/*
 * Checks that a description of demo controllers is written into the device tables and that a demo
 * line speed is put into the configuration. Seeding is all or nothing: it refuses a register that
 * already has a door in use and a description with an unusable controller, and in both cases the
 * tables stay as they were. Each test gets a new temporary database with the parameter tables,
 * whose folder also holds the configuration file. The description comes from the source tree,
 * found through an environment variable.
 */
#include "demo/demosite.h"
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QtTest>

using namespace rt;

class TestDemoSite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db.reset(new testsupport::TempDatabase({ devices::declareParameterTables }));
        // A failure in init() makes Qt Test skip the test function, so no test runs on a database
        // that did not open.
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    }
    void cleanup() { m_db.reset(); }

    void demoControllersAreRegistered();
    void aRegisterInUseIsLeftAlone();
    void unusableDescriptionChangesNothing();
    void demoSpeedIsConfigured_data();
    void demoSpeedIsConfigured();

private:
    // Returns an empty object if the file cannot be opened or parsed; the first test checks for
    // that before it uses the description.
    static QJsonObject demoSite()
    {
        QFile f(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/platform/ctlsim/demo/site.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    std::unique_ptr<testsupport::TempDatabase> m_db;
};

void TestDemoSite::demoControllersAreRegistered()
{
    const QJsonObject site = demoSite();
    QVERIFY(!site.isEmpty());
    QString message;
    QVERIFY2(demo::seedDemoSite(site, &message), qPrintable(message));
    // Every controller of the description is offered to the device screens with its link,
    // and its doors (two of a two-door controller, else four) are in use and in attendance.
    QStringList expected;
    QStringList doors;
    int treeRows = 0;
    for (const QJsonValue& v : site.value(QStringLiteral("controllers")).toArray()) {
        const QJsonObject c = v.toObject();
        const bool net = c.value(QStringLiteral("link")).toString() == QLatin1String("net");
        const QString number = c.value(QStringLiteral("number")).toString();
        // The text is number, mode, address and port. A network controller has mode 1, its address
        // and port 1; another has mode 0, no address and the port from the description.
        expected << QStringLiteral("%1 %2 %3 %4")
                        .arg(number, net ? QStringLiteral("1") : QStringLiteral("0"),
                            net ? c.value(QStringLiteral("ip")).toString() : QString())
                        .arg(net ? 1 : c.value(QStringLiteral("port")).toInt());
        // Door numbers are reserved in fours even for a two-door controller: number 3 starts at
        // door 12 and uses 12 and 13 if its type is F, else 12 to 15.
        const int doorSlots = c.value(QStringLiteral("type")).toString() == QLatin1String("F") ? 2 : 4;
        for (int s = 0; s < doorSlots; ++s)
            doors << devices::numberKey(number.toInt() * 4 + s);
        // The tree has one row for the controller and one for each door, so a four-door controller
        // adds 5.
        treeRows += 1 + doorSlots;
    }
    QStringList offered;
    for (const QString& item : devices::controllerItemsInUse()) {
        const devices::CommFields f = devices::fieldsFromControllerItem(item);
        offered << QStringLiteral("%1 %2 %3 %4").arg(f.number, f.mode, f.ip).arg(f.port);
    }
    // The lists are compared in order, so the controllers must be offered in the sequence of the
    // description.
    QCOMPARE(offered, expected);
    QCOMPARE(Database::scalar(QStringLiteral("SELECT group_concat(\"门编号\", ',') FROM door WHERE \"使用标记\" = 1 "
                                             "AND \"参与考勤\" = 1"))
                 .toString(),
        doors.join(QLatin1Char(',')));
    QCOMPARE(Database::liveCount(QStringLiteral("doortree")), qint64(treeRows));
}

void TestDemoSite::aRegisterInUseIsLeftAlone()
{
    devices::Registry r;
    QVERIFY(r.load());
    // One door in use is enough to make seeding refuse. The change has to be stored before
    // seeding, which looks at the database.
    QVERIFY(r.setDoorInUse(40, true));
    QVERIFY(r.store());
    QString message;
    QVERIFY(!demo::seedDemoSite(demoSite(), &message));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT count(*) FROM door WHERE \"使用标记\" = 1")).toInt(), 1);
    // The communication mode in the settings table must stay untouched too, not just the doors.
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"通讯方式\" FROM \"set\" WHERE rowid = 1")).toString(),
        QStringLiteral("0"));
}

void TestDemoSite::unusableDescriptionChangesNothing()
{
    // The good controller comes first on purpose: if seeding wrote as it read, 0000 would already
    // be stored when 0300 is refused.
    const QJsonObject bad = QJsonDocument::fromJson(R"({"controllers": [
        {"number": "0000", "link": "net", "ip": "127.0.0.10", "type": "A"},
        {"number": "0300", "link": "net", "ip": "127.0.0.12", "type": "A"}]})")
                                .object();
    QString message;
    QVERIFY(!demo::seedDemoSite(bad, &message));
    QCOMPARE(message, QStringLiteral("controller number 0300"));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT count(*) FROM door WHERE \"使用标记\" = 1")).toInt(), 0);
    QCOMPARE(
        Database::scalar(QStringLiteral("SELECT trim(\"ip地址\") FROM \"set\" WHERE rowid = 1")).toString(), QString());
}

void TestDemoSite::demoSpeedIsConfigured_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("speed");
    // The empty value means that no configuration file is written at all, which differs from a
    // file without a speed.
    QTest::newRow("no configuration") << QByteArray() << "9600";
    QTest::newRow("no speed") << QByteArray("[Defaults]\r\nReaderId=3\r\n") << "9600";
    // A speed that is present but not offered is replaced by 9600, whereas 2400 in the next row is
    // kept.
    QTest::newRow("a speed the menu does not offer") << QByteArray("[Defaults]\r\nBaudRate=1200\r\n") << "9600";
    QTest::newRow("the operator's own") << QByteArray("[Defaults]\r\nBaudRate=2400\r\n") << "2400";
}

void TestDemoSite::demoSpeedIsConfigured()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, speed);
    // The file goes into the database's folder and must exist before the speed is set.
    if (!ini.isEmpty())
        QVERIFY(m_db->folder.write(QStringLiteral("MENJIN.INI"), ini));
    QString message;
    QVERIFY2(demo::setDemoSpeed(demoSite(), &message), qPrintable(message));
    QCOMPARE(devices::configuredBaudRate(), speed.toInt());
}

// Runs with a QCoreApplication and no GUI, so nothing called from these tests may create a widget.
QTEST_GUILESS_MAIN(TestDemoSite)
#include "tst_demosite.moc"
