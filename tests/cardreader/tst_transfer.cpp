/*
 * Tests ReadAllRecord, which fetches a counted series of records and hands the count and the
 * records to the host one by one through OnComm. transferScript builds the device's answers, the
 * fixture's port plays them, and Host collects what the handler sees at CommEvent 3000. Host must
 * be created before the transfer starts, or it misses events. Timeouts are measured on the
 * fixture's clock. Besides complete transfers, the tests cover refusal, failures partway, and
 * handlers that call back into the control.
 */
#include "tests/cardreader/controlfixture.h"

#include "cardreader/hexcodec.h"
#include "platform/com/host.h"

#include <QTest>

using namespace ostrel;

namespace {

// A record of `length` bytes numbered n, as hex, and the same with its check byte.
QString record(int n, int length = 18)
{
    QByteArray bytes;
    // The number shifts the whole pattern, so records differ from the first byte: record(1) begins
    // 1F 26 2D, record(2) begins 3E 45 4C.
    for (int i = 0; i < length; ++i)
        bytes.append(char((n * 31 + i * 7) & 0xFF));
    return bytesToHex(bytes);
}

// Appends the xor of the bytes: "0003" becomes "000003" and "FFFF" becomes "FFFF00".
QString withCheck(const QString& hex)
{
    return hex + byteToHex(xorOf(QByteArray::fromHex(hex.toLatin1())));
}

// The device side of a transfer: accepts the request, record length, count,
// then the given records (each after the control's acknowledgement).
QString transferScript(const QString& countHex, const QStringList& records, int length = 18)
{
    // In "n>hex" the port answers with hex once n more bytes are written: five for the request,
    // then one for each acknowledgement. Length 18 and count "0003" give "5>26; 1>12; 1>000003".
    // The record length carries no check byte, and it must match the records passed in.
    QString s = QString("5>26; 1>%1; 1>%2").arg(byteToHex(quint8(length)), withCheck(countHex));
    for (const QString& r : records)
        s += "; 1>" + withCheck(r);
    return s;
}

// The host's side: what its OnComm handler saw with CommEvent 3000.
struct Host {
    // The handler captures this, so a Host must not be copied or moved, and the fixture must
    // outlive it.
    explicit Host(fixture::Control& f)
        : f(f)
        , sink(&f.control, "OnComm", [this] {
            if (this->f.control.property("CommEvent").toInt() == 3000) {
                items << this->f.control.property("Infor").toString();
                writtenAtEvent << int(this->f.port->written().size());
                // Runs after the item is stored, so items.size() already counts the current event.
                if (onItem)
                    onItem();
            }
        })
    {
    }
    fixture::Control& f;
    com::EventSink sink;
    QStringList items;
    QList<int> writtenAtEvent;
    std::function<void()> onItem;
};

} // namespace

class TstTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threeRecordsGiveFourEvents()
    {
        fixture::Control f;
        Host host(f);
        const QStringList records = { record(1), record(2), record(3) };
        f.script(transferScript("0003", records));
        short result = 0;
        QVERIFY(QMetaObject::invokeMethod(&f.control, "ReadAllRecord", Q_RETURN_ARG(short, result), Q_ARG(uchar, 2)));
        QCOMPARE(result, com::VariantTrue);
        QCOMPARE(host.items, QStringList { "0003" } + records);
        // 18 bytes make 36 hex digits; the check byte does not reach the host.
        QCOMPARE(host.items.at(1).size(), 36);
        // The control acknowledges the request's acceptance and the record length
        // before the count comes, and each frame before the host sees it.
        QCOMPARE(f.port->writtenHex(), QStringLiteral("00 03 8D 02 8F 26 26 26 26 26 26"));
        // Five request bytes and the acknowledgements of acceptance, record length and count make
        // 8 at the first event. Every record adds one.
        QCOMPARE(host.writtenAtEvent, (QList<int> { 8, 9, 10, 11 }));
        QCOMPARE(f.control.property("CommEvent").toInt(), 3000);
        QCOMPARE(f.control.property("Infor").toString(), records.last());
        QVERIFY(f.site.changed.isEmpty()); // the transfer is no change for the container
        QVERIFY(!f.port->isOpen());
    }

    void countOfZeroGivesOneEvent()
    {
        fixture::Control f;
        Host host(f);
        f.script(transferScript("0000", {}));
        QCOMPARE(f.control.ReadAllRecord(2), com::VariantTrue);
        QCOMPARE(host.items, QStringList { "0000" });
    }

    void countFFFFIsUnsigned()
    {
        fixture::Control f;
        Host host(f);
        f.script(transferScript("FFFF", { record(1), record(2) }));
        // Read as -1 the count would end the transfer at once; read as 65535 it waits for a third record.
        QCOMPARE(fixture::errorNumber([&] { f.control.ReadAllRecord(2); }), com::interfaceError(2001));
        QCOMPARE(host.items, (QStringList { "FFFF", record(1), record(2) }));
    }

    // An answer of 35 instead of 26 is a normal result, not an error: the call returns false,
    // Infor keeps its value and no acknowledgement is sent.
    void refusalReturnsFalseWithoutEvent()
    {
        fixture::Control f;
        Host host(f);
        f.control.setInfor("kept");
        f.script("5>35");
        QCOMPARE(f.control.ReadAllRecord(2), com::VariantFalse);
        QVERIFY(host.items.isEmpty());
        QCOMPARE(f.control.infor(), QStringLiteral("kept"));
        QVERIFY(f.control.commEvent() != 3000);
        QCOMPARE(f.port->writtenHex(), QStringLiteral("00 03 8D 02 8F"));
        QVERIFY(!f.port->isOpen());
    }

    void failuresAfterItemsAlreadyDelivered_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("events");
        QTest::addColumn<qint64>("waitedMs");
        QTest::newRow("third record never comes")
            << transferScript("0003", { record(1), record(2) }) << 2001 << 3 << qint64(20000);
        // The check byte of record(2) is 4B, so the appended 00 is wrong. After each bad frame the
        // control writes one byte, which releases the next copy; the third failure gives up
        // without waiting. The two events are the count and record(1).
        QTest::newRow("second record fails its check three times") << transferScript("0003", { record(1) }) + "; 1>"
                + record(2) + "00; 1>" + record(2) + "00; 1>" + record(2)
                + "00" << 2000 << 2 << qint64(0);
        // Silence is reported by stage: a missing record length gives 2003 after 3 s, a missing
        // count or record 2001 after 20 s.
        QTest::newRow("no record length") << QString("5>26") << 2003 << 0 << qint64(3000);
        QTest::newRow("no count") << QString("5>26; 1>12") << 2001 << 0 << qint64(20000);
    }

    void failuresAfterItemsAlreadyDelivered()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        QFETCH(int, events);
        QFETCH(qint64, waitedMs);
        fixture::Control f;
        Host host(f);
        f.script(script);
        const qint64 start = f.clock.monotonicMs();
        QCOMPARE(fixture::errorNumber([&] { f.control.ReadAllRecord(2); }), com::interfaceError(code));
        QCOMPARE(host.items.size(), events);
        QCOMPARE(f.clock.monotonicMs() - start, waitedMs);
        QVERIFY(!f.port->isOpen());
        QVERIFY(!f.control.lampGreen(0) && !f.control.lampGreen(1));
    }

    void callBackFromTheHandlerIsRefused()
    {
        fixture::Control f;
        Host host(f);
        const QStringList records = { record(1), record(2) };
        f.script(transferScript("0002", records));
        QList<com::HRESULT> refused;
        host.onItem = [&] {
            try {
                f.control.About();
            } catch (const com::ComError& e) {
                refused << e.code();
                QCOMPARE(e.source(), QStringLiteral("Ostrel"));
            }
            try {
                f.control.setCommPort(3);
            } catch (const com::ComError& e) {
                refused << e.code();
            }
        };
        QCOMPARE(f.control.ReadAllRecord(2), com::VariantTrue);
        QCOMPARE(host.items, QStringList { "0002" } + records);
        // Three events, the count and two records, with two refused calls each make six. Because
        // the handler catches them, the transfer runs on undisturbed.
        QCOMPARE(refused, QList<com::HRESULT>(6, com::RPC_E_SERVERCALL_RETRYLATER));
        QCOMPARE(f.port->writtenHex(), QStringLiteral("00 03 8D 02 8F 26 26 26 26 26"));
        QCOMPARE(f.port->commPort(), 1);
        // Once the transfer is over the control takes calls again.
        f.script("4>03 03; 1>41 42 00 03");
        QCOMPARE(f.control.About(), QStringLiteral("AB"));
    }

    void handlerErrorEndsTheTransfer()
    {
        fixture::Control f;
        Host host(f);
        f.script(transferScript("0001", { record(1) }));
        host.onItem = [&] {
            // The count is the first item, so the failure comes with the first record.
            if (host.items.size() == 2)
                f.control.About(); // not caught: the host's own failure
        };
        QCOMPARE(fixture::errorNumber([&] { f.control.ReadAllRecord(2); }), com::RPC_E_SERVERCALL_RETRYLATER);
        QCOMPARE(host.items.size(), 2);
        // The next exchange starts cleanly.
        f.port->clearLog();
        f.script("4>03 03; 1>41 42 00 03");
        QCOMPARE(f.control.About(), QStringLiteral("AB"));
        // The log was cleared, so this is the first byte of the new exchange. It must go out with
        // mark parity again, although the last one was cut short.
        QCOMPARE(f.port->writtenParities().left(1), QStringLiteral("M"));
    }
};

QTEST_MAIN(TstTransfer)
#include "tst_transfer.moc"
