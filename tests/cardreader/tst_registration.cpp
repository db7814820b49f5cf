/*
 * Takes the control's shared library through its life in a container: load, register, create by
 * ProgID, call by name, release, unregister. The registry is a file in a temporary folder, named
 * by an environment variable, and the tests read it back from disk to see what registration did.
 * Instead of a serial line the created object gets a scripted port and a test clock. The tests
 * share that one registry file and run in the order of declaration, so what one leaves behind is
 * the next one's starting point.
 */
#include "cardreader/ostrelids.h"
#include "cardreader/serialhost.h"
#include "cardreader/testing/scriptedserial.h"

#include "platform/com/host.h"
#include "platform/com/registry.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace com;

// The control as a container meets it: the shared library registered in the
// class registry, created by its ProgID, driven by name, released and unloaded.
class TstRegistration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the registry is first used, so that neither the tests nor the tool they start
        // touch the user's own registry.
        qputenv("VARNEL_COM_REGISTRY", m_dir.filePath("registry.json").toLocal8Bit());
        m_path = QDir(qEnvironmentVariable("VARNEL_PROGRAM_DIR")).filePath("libostrel.so");
        QVERIFY2(QFile::exists(m_path), qPrintable(m_path));
    }

    void roundTrip()
    {
        Server server(m_path);
        QString why;
        QVERIFY2(server.load(&why), qPrintable(why));
        QCOMPARE(server.registerServer(), S_OK);

        const Registry reg = Registry::load();
        const QString cls = "CLSID/" + guidText(ostrel::CLSID_Ostrel);
        QCOMPARE(reg.value("OstrelP.Ostrel/CLSID"), guidText(ostrel::CLSID_Ostrel));
        // Canonical paths make different spellings of one file equal. For a missing file the
        // result is empty, so two missing files would match too; initTestCase has made sure that
        // m_path exists.
        QCOMPARE(
            QFileInfo(reg.value(cls + "/InprocServer32")).canonicalFilePath(), QFileInfo(m_path).canonicalFilePath());
        QCOMPARE(reg.value(cls + "/InprocServer32", "ThreadingModel"), QStringLiteral("Apartment"));
        QVERIFY(reg.hasKey(cls + "/Control"));
        QVERIFY(reg.value(cls + "/ToolboxBitmap32").endsWith(", 30000"));
        // Stored as decimal text: 0x20191 is "131473".
        QCOMPARE(reg.value(cls + "/MiscStatus/1"), QString::number(0x20191));
        QCOMPARE(reg.value(cls + "/TypeLib"), guidText(ostrel::LIBID_OstrelP));
        QVERIFY(reg.hasKey("TypeLib/" + guidText(ostrel::LIBID_OstrelP) + "/1.0/0/win32"));
        QCOMPARE(reg.value("Interface/" + guidText(ostrel::IID__Ostrel)), QStringLiteral("_Ostrel"));
        QCOMPARE(reg.value("Interface/" + guidText(ostrel::DIID___Ostrel)), QStringLiteral("__Ostrel"));

        {
            // The clock is declared before the object that uses it, so it is destroyed after it.
            // The block ends the object's life before the library is asked again whether it can be
            // unloaded.
            testsupport::TestClock clock;
            std::unique_ptr<QObject> object = createObject(ostrel::kProgId);
            QCOMPARE(server.canUnloadNow(), S_FALSE);
            auto* serialHost = qobject_cast<ostrel::SerialHost*>(object.get());
            QVERIFY(serialHost);
            QVERIFY(qobject_cast<com::Control*>(object.get()));
            // The object takes ownership below; the plain pointer stays for setting up the script
            // and reading the log while the object lives.
            auto* port = new ostrel::ScriptedSerial(&clock);
            port->afterHex(4, "03 03").afterHex(1, "41 42 00 03");
            serialHost->setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(port));
            serialHost->setLinkClock(&clock);

            QList<int> events;
            EventSink sink(object.get(), "OnComm", [&] { events << object->property("CommEvent").toInt(); });
            QVERIFY(sink.isConnected());

            QString about;
            QVERIFY(QMetaObject::invokeMethod(object.get(), "About", Q_RETURN_ARG(QString, about)));
            QVERIFY(events.contains(1) && events.contains(2)); // the port's send and receive events arrive
            QCOMPARE(about, QStringLiteral("AB"));
            QCOMPARE(port->writtenHex(), QStringLiteral("00 02 01 01 26 26"));

            // Errors cross the library boundary as they are.
            try {
                // The first About has used up the script, so this call gets no answer.
                object->setProperty("Slave", 3);
                object->metaObject()->invokeMethod(object.get(), "About", Q_RETURN_ARG(QString, about));
                QFAIL("no error");
            } catch (const ComError& e) {
                QCOMPARE(e.code(), interfaceError(2001));
                QCOMPARE(e.source(), QStringLiteral("Ostrel"));
            }
        }
        QCOMPARE(server.canUnloadNow(), S_OK);

        ClassFactory* factory = nullptr;
        // A type library's id is a well-formed GUID but names no class, so the library must refuse
        // it.
        QCOMPARE(server.getClassObject(ostrel::LIBID_OstrelP, &factory), CLASS_E_CLASSNOTAVAILABLE);
        QCOMPARE(server.getClassObject(ostrel::CLSID_Ostrel, &factory), S_OK);
        QObject* aggregated = nullptr;
        QObject dummy;
        // A non-null outer object asks for aggregation, which the factory does not offer.
        QCOMPARE(factory->createInstance(&dummy, &aggregated), CLASS_E_NOAGGREGATION);
        // A lock alone, with no control alive, must keep the library loaded.
        QCOMPARE(factory->lockServer(true), S_OK);
        QCOMPARE(server.canUnloadNow(), S_FALSE);
        QCOMPARE(factory->lockServer(false), S_OK);
        factory->release();
        QCOMPARE(server.canUnloadNow(), S_OK);

        QCOMPARE(server.unregisterServer(), S_OK);
        QVERIFY(Registry::load().isEmpty());
        freeUnusedLibraries();
        // createObject reports failure by throwing, so a plain return means the class was still
        // found.
        try {
            createObject(ostrel::kProgId);
            QFAIL("still registered");
        } catch (const ComError& e) {
            QCOMPARE(e.code(), REGDB_E_CLASSNOTREG);
        }
    }

    // The foreign key stays in the file afterwards. roundTrip expects an empty registry at its
    // end, so it has to run before this test.
    void unregisterKeepsOtherServersKeys()
    {
        Registry other;
        other.setDefault("Other.Thing/CLSID", "{1}");
        QVERIFY(other.save());
        Server server(m_path);
        QVERIFY(server.load());
        QCOMPARE(server.registerServer(), S_OK);
        QCOMPARE(server.unregisterServer(), S_OK);
        QCOMPARE(Registry::load().keys(), QStringList { "Other.Thing/CLSID" });
    }

    void unreadableRegistryIsLeftAsItIs()
    {
        QFile file(registryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ half written");
        file.close();
        Server server(m_path);
        QVERIFY(server.load());
        // A registry that cannot be parsed must not be replaced by a fresh one, since that would
        // lose the entries of other servers. Both calls fail and the bytes stay the same.
        QCOMPARE(server.registerServer(), SELFREG_E_CLASS);
        QCOMPARE(server.unregisterServer(), SELFREG_E_CLASS);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{ half written"));
        file.close();
        QFile::remove(registryPath());
    }

    // What the program does at start and scripts/run does first: the registry
    // ends up naming this very library, whatever it named before.
    void theProgramRegistersItsOwnControl()
    {
        const QString cls = "CLSID/" + guidText(ostrel::CLSID_Ostrel) + "/InprocServer32";
        // Loads the registry anew at each call, so it shows what is on disk. An entry for a
        // missing library gives an empty string.
        auto named = [&] { return QFileInfo(Registry::load().value(cls)).canonicalFilePath(); };
        QFile::remove(registryPath());
        QCOMPARE(registerServerFor(ostrel::kProgId, m_path), S_OK);
        QCOMPARE(named(), QFileInfo(m_path).canonicalFilePath());
        // Registering again over a correct entry succeeds as well.
        QCOMPARE(registerServerFor(ostrel::kProgId, m_path), S_OK);

        // A registry left by another build names a library that is gone.
        Registry stale = Registry::load();
        stale.setDefault(cls, m_dir.filePath("gone/libostrel.so"));
        QVERIFY(stale.save());
        QCOMPARE(registerServerFor(ostrel::kProgId, m_path), S_OK);
        QCOMPARE(named(), QFileInfo(m_path).canonicalFilePath());
        QCOMPARE(registerServerFor(ostrel::kProgId, m_dir.filePath("gone/libostrel.so")), CO_E_DLLNOTFOUND);
        QFile::remove(registryPath());

        // The registration tool of scripts/run.
        const QString tool = QDir(qEnvironmentVariable("VARNEL_PROGRAM_DIR")).filePath("regsvr");
        // The tool is a separate process that inherits the registry variable and so writes the
        // same file. The file was removed just before, so the entry found next is the tool's work.
        // Exit code 1 is the tool's own failure; QProcess::execute returns negative values when a
        // program cannot start or crashes.
        QCOMPARE(QProcess::execute(tool, { m_path }), 0);
        QCOMPARE(named(), QFileInfo(m_path).canonicalFilePath());
        QCOMPARE(QProcess::execute(tool, { "-u", m_path }), 0);
        QVERIFY(Registry::load().isEmpty());
        QCOMPARE(QProcess::execute(tool, { m_dir.filePath("gone/libostrel.so") }), 1);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_MAIN(TstRegistration)
#include "tst_registration.moc"
