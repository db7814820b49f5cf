#include "platform/com/control.h"
#include "platform/com/host.h"
#include "platform/com/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace com;

class Source : public QObject {
    Q_OBJECT
public:
    // Lets a test fire the event as a control would.
    void raise() { Q_EMIT OnComm(); }
Q_SIGNALS:
    void OnComm();
};

class TstCom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The variable must be set before registryPath is asked for, so that the file removed next
        // is the test's own.
        qputenv("VARNEL_COM_REGISTRY", m_dir.filePath(QStringLiteral("registry.json")).toLocal8Bit());
        QFile::remove(registryPath());
    }

    void registryKeepsKeysAndRemovesTrees()
    {
        Registry reg = Registry::load();
        QVERIFY(reg.isEmpty());
        reg.setDefault(QStringLiteral("CLSID/{1}"), QStringLiteral("A"));
        reg.setValue(
            QStringLiteral("CLSID/{1}/InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
        reg.setDefault(QStringLiteral("CLSID/{12}"), QStringLiteral("other"));
        QVERIFY(reg.save());

        bool ok = false;
        // Loading into a second object proves that the values went through the file.
        Registry back = Registry::load(&ok);
        QVERIFY(ok);
        QCOMPARE(back.value(QStringLiteral("CLSID/{1}/InprocServer32"), QStringLiteral("ThreadingModel")),
            QStringLiteral("Apartment"));
        back.removeTree(QStringLiteral("CLSID/{1}"));
        QCOMPARE(back.keys(), QStringList { QStringLiteral("CLSID/{12}") }); // a sibling with the same prefix stays
        back.removeTree(QStringLiteral("CLSID/{12}"));
        QVERIFY(back.save());
        QVERIFY(!QFile::exists(registryPath())); // an empty registry leaves no file
    }

    void unreadableRegistryIsReported()
    {
        QFile f(registryPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
        f.close();
        // Starts as true, so the check passes only if load itself clears it.
        bool ok = true;
        Registry::load(&ok);
        QVERIFY(!ok);
    }

    void unregisteredProgIdIsClassNotRegistered()
    {
        try {
            createObject(QStringLiteral("Nobody.Here"));
            // Reached only when createObject returns normally, which would otherwise let the test
            // pass without an error.
            QFAIL("no error");
        } catch (const ComError& e) {
            QCOMPARE(e.code(), REGDB_E_CLASSNOTREG);
        }
    }

    void errorNumbers()
    {
        const ComError control(
            CTL_E_SETNOTPERMITTED, QStringLiteral("Ostrel"), standardDescription(CTL_E_SETNOTPERMITTED));
        // A control error gives its number without the upper half: 0x800A0183 ends in 0x0183,
        // which is 387.
        QCOMPARE(control.number(), 387);
        QCOMPARE(quint32(control.code()), 0x800A0183u);
        const ComError own(interfaceError(2003), QStringLiteral("Ostrel"), QStringLiteral("x"));
        QCOMPARE(quint32(own.code()), 0x800407D3u);
        // An interface's own error keeps its whole code as a negative number. 2003 is 0x7D3, added
        // to 0x80040000.
        QCOMPARE(own.number(), qint64(qint32(0x800407D3u)));
        // COM's true has all bits set, which makes it -1 and not 1.
        QCOMPARE(toVariantBool(true), VariantBool(-1));
        QCOMPARE(toVariantBool(false), VariantBool(0));
    }

    void propertyBagLeavesOutDefaults()
    {
        PropertyBag bag;
        // The third argument is the default. A value equal to it is not stored, so a reader has to
        // pass the same default to get the value back.
        bag.write(QStringLiteral("CommPort"), 2, 2);
        bag.write(QStringLiteral("BaudRate"), QStringLiteral("19200"), QStringLiteral("9600"));
        QVERIFY(!bag.contains(QStringLiteral("CommPort")));
        QCOMPARE(bag.read(QStringLiteral("CommPort"), 2).toInt(), 2);
        QCOMPARE(bag.read(QStringLiteral("BaudRate"), QStringLiteral("9600")).toString(), QStringLiteral("19200"));
    }

    void eventSinkCallsItsHandler()
    {
        Source source;
        int calls = 0;
        auto* sink = new EventSink(&source, "OnComm", [&] { ++calls; });
        QVERIFY(sink->isConnected());
        source.raise();
        source.raise();
        QCOMPARE(calls, 2);
        // An unknown event name raises no error; isConnected is the only sign checked here.
        auto* missing = new EventSink(&source, "NoSuchEvent", [] {});
        QVERIFY(!missing->isConnected());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstCom)
#include "tst_com.moc"
