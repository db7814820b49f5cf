/*
 * Starts the controller simulator and works it from two sides: through the calls of the brellix
 * library, as a client program would, and through the simulator's text control channel. What one
 * side does is checked from the other, for instance a password set on the channel and then
 * demanded by the library. The library calls take no handle, so the open port and the password are
 * shared state that each test has to open, close and clear in order. Times and dates cross the
 * library as pairs of hex digits.
 */
#include "platform/brellix/brellix.h"
#include "platform/ctlsim/control.h"
#include "tests/support/simulatedsite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::SimulatedSite;

class TestCtlsim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stateSurvivesARestart();
    void clockFollowsItsDailyError();
    void swipeTypesFollowTheCardList();
    void controlChannelAndPortMap();
    void relativeControlPathCountsFromTheCurrentFolder();
};

void TestCtlsim::stateSurvivesARestart()
{
    QTemporaryDir dir;
    // Both runs get the same list and the same state folder, since the second must find what the
    // first one left.
    const QList<SimulatedSite::Controller> controllers { SimulatedSite::net(QStringLiteral("0005")),
                                                         SimulatedSite::serial(QStringLiteral("0006"), 2) };
    QString ip;
    {
        // Lives in its own block so that it is stopped, with its state on disk, before the second
        // simulator starts on the same folder.
        SimulatedSite site(controllers, {}, dir.path());
        QVERIFY2(site.start(), qPrintable(site.error()));
        ip = site.ip(QStringLiteral("0005"));
        QCOMPARE(OpenCommPort("NET", 1868), 1);
        // The date is written in hex pairs: 19 0C 1F is 25, 12, 31, the last day of 2025.
        QCOMPARE(AddList(ip.toLatin1(), 4242, "x", "7", "123456", "190C1F", 1, 2, 3, 4), 1);
        QCOMPARE(WriteSetting(ip.toLatin1(), 2, "01"), 1);
        QCOMPARE(SetShowTitle(ip.toLatin1(), "Title"), 1);
        CloseCommPort();
        // Controllers on the network are addressed by IP and those on a serial port by number, so
        // the first port is closed before the other is opened.
        QCOMPARE(OpenCommPort("COM2", 19200), 1);
        QCOMPARE(WriteSetting("0006", 3, "11000700"), 1);
        CloseCommPort();
        // Made on the control channel, this swipe is the one record expected after the restart.
        QVERIFY(site.ok(QStringLiteral("swipe 5 4242 0")));
    } // stopped
    SimulatedSite again(controllers, {}, dir.path());
    QVERIFY2(again.start(), qPrintable(again.error()));
    const QJsonObject s = again.state(QStringLiteral("0005"));
    QCOMPARE(s.value(QStringLiteral("cards")).toArray().size(), 1);
    QCOMPARE(s.value(QStringLiteral("settings")).toObject().value(QStringLiteral("2")).toString(), QStringLiteral("01"));
    QCOMPARE(s.value(QStringLiteral("records")).toArray().size(), 1);
    // The state holds the title as hex digits, so it is decoded before the comparison.
    QCOMPARE(QByteArray::fromHex(s.value(QStringLiteral("title")).toString().toLatin1()), QByteArray("Title"));
    QCOMPARE(again.state(QStringLiteral("0006")).value(QStringLiteral("settings")).toObject().value(
                 QStringLiteral("3")).toString(),
             QStringLiteral("11000700"));
}

void TestCtlsim::clockFollowsItsDailyError()
{
    QTemporaryDir dir;
    // The simulator has not run yet, so the folder for the prepared state file must be made here.
    QDir().mkpath(dir.filePath(QStringLiteral("state")));
    // Set to the host's time a day ago, gaining 99 seconds a day (item 15 "63").
    const qint64 dayAgo = QDateTime::currentMSecsSinceEpoch() - 86400000;
    QFile f(dir.filePath(QStringLiteral("state/0001.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // With an offset of 0 a day ago and hex 63, which is 99, as the daily gain, the clock should
    // now be 99 seconds ahead.
    f.write(QJsonDocument(QJsonObject { { QStringLiteral("settings"), QJsonObject { { QStringLiteral("15"), QStringLiteral("63") } } },
                                        { QStringLiteral("clockOffsetMs"), 0 },
                                        { QStringLiteral("clockSetAtMs"), dayAgo } })
                .toJson());
    f.close();
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0001")) }, {}, dir.filePath(QStringLiteral("state")));
    QVERIFY2(site.start(), qPrintable(site.error()));
    QCOMPARE(OpenCommPort("NET", 1868), 1);
    // Seven pairs of hex digits and the closing zero.
    char text[15] = {};
    QCOMPARE(ReadTime(site.ip(QStringLiteral("0001")).toLatin1(), text), 1);
    CloseCommPort();
    const QString t = QString::fromLatin1(text);
    // Reads pair number i as hex, so a leading "1A" gives 26 and the year 2026.
    auto field = [&](int i) { return t.mid(2 * i, 2).toInt(nullptr, 16); };
    // The pairs run year, month, day, weekday, hour, minute, second. Pair 3 is left out here and
    // checked on its own below.
    const QDateTime got(QDate(2000 + field(0), field(1), field(2)), QTime(field(4), field(5), field(6)));
    const qint64 ahead = QDateTime::currentDateTime().secsTo(got);
    // Two seconds either way allow for the whole seconds of the reply and the time the calls take.
    QVERIFY2(ahead >= 97 && ahead <= 101, qPrintable(QString::number(ahead)));
    // Qt counts Monday as 1 and Sunday as 7, the controller Sunday as 1. Sunday gives 7 % 7 + 1 =
    // 1 and Monday 2.
    QCOMPARE(field(3), got.date().dayOfWeek() % 7 + 1);
}

void TestCtlsim::swipeTypesFollowTheCardList()
{
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0001")) });
    QVERIFY2(site.start(), qPrintable(site.error()));
    const QByteArray ip = site.ip(QStringLiteral("0001")).toLatin1();
    QCOMPARE(OpenCommPort("NET", 1868), 1);
    // Fixing the controller's clock frees the expiry checks from the host's date. The pairs read
    // 26, 12, 21, weekday 2, 09:00:13, which leaves 47 seconds before the minute in the last check
    // would change.
    QCOMPARE(WriteTime(ip, "1A0C150209000D"), 1); // 2026-12-21
    QCOMPARE(AddList(ip, 1, "x", "", "123456", "1A0C14", 0, 0, 0, 0), 1); // valid until yesterday
    QCOMPARE(AddList(ip, 2, "x", "", "123456", "1A0C15", 0, 0, 0, 0), 1); // until today
    QCOMPARE(AddList(ip, 3, "x", "", "123456", "000000", 0, 0, 88, 99), 1);
    CloseCommPort();
    // Position 3 is the first character behind "ok ", the type of the record just made. Card 1 ran
    // out the day before and gives 4.
    QCOMPARE(site.command(QStringLiteral("swipe 1 1 0")).mid(3, 1), QStringLiteral("4"));
    // The last day of validity still counts, so the card is accepted with type 0.
    QCOMPARE(site.command(QStringLiteral("swipe 1 2 0")).mid(3, 1), QStringLiteral("0"));
    QCOMPARE(site.command(QStringLiteral("swipe 1 3 3")).mid(3, 1), QStringLiteral("0"));
    // The same card gives 0 with 3 as the last argument but 5 with 4 or 7.
    QCOMPARE(site.command(QStringLiteral("swipe 1 3 4")).mid(3, 1), QStringLiteral("5"));
    QCOMPARE(site.command(QStringLiteral("swipe 1 3 7")).mid(3, 1), QStringLiteral("5"));
    QCOMPARE(site.command(QStringLiteral("swipe 1 3 7 6")).mid(3, 2), QStringLiteral("67")); // forced type
    // The record ends in the controller's time to the minute, in decimal and not hex: 2612210900
    // is 2026-12-21 09:00.
    QCOMPARE(site.command(QStringLiteral("event 1 !DOOR-ALM! 2")), QStringLiteral("ok 92!DOOR-ALM!2612210900"));
}

void TestCtlsim::controlChannelAndPortMap()
{
    SimulatedSite site({ SimulatedSite::serial(QStringLiteral("0001"), 4) });
    // Lines of the settings file that are not the simulator's stay as they were.
    QFile config(site.configPath());
    QVERIFY2(site.start(), qPrintable(site.error()));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(config.readAll());
    QVERIFY(text.contains(QStringLiteral("ReplyMs=150")));
    const QJsonObject ports = QJsonDocument::fromJson(site.command(QStringLiteral("ports")).toUtf8()).object();
    // The system picks the terminal's name at each start, so it is asked for here and then looked
    // up in the settings file.
    const QString pty = ports.value(QStringLiteral("ports")).toObject().value(QStringLiteral("COM4")).toString();
    QVERIFY(pty.startsWith(QStringLiteral("/dev/pts/")));
    QVERIFY(text.contains(QStringLiteral("COM4=") + pty));
    // A number that is not on the site, an unknown command and a record of the wrong length must
    // each be answered with an error, leaving the simulator able to serve the commands that
    // follow.
    QVERIFY(site.command(QStringLiteral("get 9")).startsWith(QStringLiteral("error")));
    QVERIFY(site.command(QStringLiteral("frobnicate 1")).startsWith(QStringLiteral("error")));
    QVERIFY(site.command(QStringLiteral("record 1 short")).startsWith(QStringLiteral("error")));
    QVERIFY(site.ok(QStringLiteral("record 1 8000000000002612210900")));
    QVERIFY(site.ok(QStringLiteral("password 1 654321")));
    QCOMPARE(OpenCommPort("COM4", 9600), 1);
    char about[71];
    // The controller's password was changed behind the library's back, so the call is refused with
    // -2 until SetNetPWD supplies the new one.
    QCOMPARE(ReadDevAbout("0001", about), -2);
    QCOMPARE(SetNetPWD("654321"), 1);
    int32_t count = 0;
    // Fetches the records and reports how many there are; ReadRecord then hands one over. The
    // buffer below takes its 22 characters and the closing zero.
    QCOMPARE(ReadAllRecord("0001", 0, &count), 1);
    QCOMPARE(count, 1);
    char record[23];
    QCOMPARE(ReadRecord(record), 1);
    QCOMPARE(QByteArray(record), QByteArray("8000000000002612210900")); // handed over as stored
    CloseCommPort();
    // A reset forgets the records and keeps the password.
    QVERIFY(site.ok(QStringLiteral("reset 1")));
    QVERIFY(site.state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().isEmpty());
    QCOMPARE(OpenCommPort("COM4", 9600), 1);
    // Success here shows that the password outlived the reset, because the library still sends
    // 654321.
    QCOMPARE(ReadAllRecord("0001", 0, &count), 1);
    QCOMPARE(count, 0);
    CloseCommPort();
    // The password belongs to the library and not to the port, so it is cleared to keep it from
    // reaching later tests.
    SetNetPWD("");
}

void TestCtlsim::relativeControlPathCountsFromTheCurrentFolder()
{
    // As a script hands them over: the simulator told of its control socket,
    // and a caller naming it, each by a path relative to its current folder.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("site")));
    QFile site(dir.filePath(QStringLiteral("site/site.json")));
    QVERIFY(site.open(QIODevice::WriteOnly));
    // One serial controller is enough, as only the control channel is used here.
    site.write(R"({"controllers": [{"number": "0001", "link": "serial", "port": 4}]})");
    site.close();
    const QString relative = QStringLiteral("site/control.sock");
    QProcess simulator;
    // Only the simulator's folder is set here; the test's own stays elsewhere until the call that
    // needs it.
    simulator.setWorkingDirectory(dir.path());
    simulator.start(QDir(qEnvironmentVariable("VARNEL_PROGRAM_DIR")).filePath(QStringLiteral("ctlsim")),
        { QStringLiteral("--state"), QStringLiteral("site"), QStringLiteral("--control"), relative });
    QVERIFY(simulator.waitForStarted());
    QByteArray out;
    // The output may come in pieces, so it is gathered until the whole word is there. The loop
    // gives up when ten seconds pass without new output.
    while (!out.contains("ready\n") && simulator.waitForReadyRead(10000))
        out += simulator.readAllStandardOutput();
    QVERIFY2(out.contains("ready\n"), out.constData());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString answer = ctlsim::controlCommand(relative, QStringLiteral("ping"));
    // The current folder belongs to the whole process. It is put back before the answer is
    // checked, because a failing check leaves the function at once.
    QDir::setCurrent(before);
    // The socket must lie under the simulator's folder, which shows how the relative path was
    // resolved on that side.
    QVERIFY(QFileInfo(dir.filePath(relative)).exists());
    QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(answer));
    // The full path has to reach the same socket; the simulator is then given five seconds to end
    // by itself.
    ctlsim::controlCommand(dir.filePath(relative), QStringLiteral("quit"));
    QVERIFY(simulator.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestCtlsim)
#include "tst_ctlsim.moc"
