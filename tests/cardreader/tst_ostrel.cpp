/*
 * Tests the Ostrel control from its container's side: its published members, stored properties,
 * lamps, events and the About and SetModel dialogues. The fixture supplies the control with a
 * scripted serial port and a site that stands for the container, so a test can set design mode,
 * queue replies and read what was written. Calls go down from the control to the port, while
 * serial events come back up, set CommEvent and the lamps, and are passed on as OnComm. Each test
 * builds its own fixture, so no state carries over.
 */
#include "tests/cardreader/controlfixture.h"

#include "platform/com/host.h"

#include <QMetaProperty>
#include <QTest>

using namespace ostrel;

using fixture::errorNumber;
using Fixture = fixture::Control;

class TstOstrel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void surfaceInInterfaceOrder()
    {
        const QMetaObject& meta = Ostrel::staticMetaObject;
        QStringList properties;
        // Starting at the offset skips the members inherited from QWidget and its bases.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            properties << meta.property(i).name();
        // The order is compared as well as the names, so moving a property declaration fails this
        // test.
        QCOMPARE(properties, (QStringList { "CommPort", "CommEvent", "Infor", "BaudRate", "Slave" }));
        QVERIFY(!meta.property(meta.indexOfProperty("CommEvent")).isWritable());
        QStringList methods;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Method)
                methods << meta.method(i).name();
        // The class info lists properties and methods in one comma-separated string. With the
        // properties removed, the rest must equal the declared methods in the same order, so a new
        // method has to be added in both places.
        const QStringList members
            = QString::fromLatin1(meta.classInfo(meta.indexOfClassInfo("_Ostrel")).value()).split(',');
        QStringList expectedMethods = members;
        for (const QString& p : properties)
            expectedMethods.removeAll(p);
        QCOMPARE(methods, expectedMethods);
        QCOMPARE(methods.first(), QStringLiteral("SetModel"));
        QCOMPARE(methods.last(), QStringLiteral("WriteSetting"));
        QCOMPARE(meta.indexOfSignal("OnComm()") >= 0, true);
    }

    void baudRateAcceptsTheSixSpeedsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << " 19200 "
                                 << "19200";
        QTest::newRow("1200") << "1200"
                              << "1200";
        QTest::newRow("28800") << "28800"
                               << "28800";
        // An unsupported speed is ignored without an error, and the 9600 of a new control remains.
        QTest::newRow("4800 ignored") << "4800"
                                      << "9600";
        QTest::newRow("38400 ignored") << "38400"
                                       << "9600";
        // Blanks around the number are stripped but a tab isn't, so this text matches no speed
        // although 2400 follows.
        QTest::newRow("tab not a blank") << "\t2400"
                                         << "9600";
    }

    void baudRateAcceptsTheSixSpeedsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Fixture f;
        f.setProperty("BaudRate", text);
        QCOMPARE(f.control.property("BaudRate").toString(), stored);
        // An ignored value must not mark the control as changed. The rows that are accepted store
        // something other than 9600, so comparing with it tells the two cases apart.
        QCOMPARE(f.control.isDirty(), stored != "9600");
    }

    void slaveIsRefusedAtDesignTime()
    {
        Fixture f;
        f.setProperty("Slave", 37);
        QCOMPARE(f.control.property("Slave").toInt(), 37);
        // From here the site reports design mode; the first assignment ran in user mode and was
        // accepted. The refusal has to leave the 37 in place.
        f.site.userMode = false;
        QCOMPARE(errorNumber([&] { f.setProperty("Slave", 5); }), 387);
        QCOMPARE(f.control.property("Slave").toInt(), 37);
    }

    void commPortGoesToTheSerialComponent()
    {
        Fixture f;
        f.setProperty("CommPort", 4);
        QCOMPARE(f.port->commPort(), 4);
        // One successful assignment gives one change notice to the site; this is read before the
        // failing assignment below.
        QCOMPARE(f.site.changed, QStringList { "CommPort" });
        QCOMPARE(errorNumber([&] { f.setProperty("CommPort", 0); }), 8002); // the component's own error
        QCOMPARE(f.control.property("CommPort").toInt(), 4);
    }

    void emptyPropertyBagGivesTheDefaults()
    {
        Fixture f;
        // Port and speed are first moved away from their defaults, so that load() has to reset
        // them and can't pass by leaving them alone.
        f.port->setCommPort(9);
        f.setProperty("BaudRate", "19200");
        f.control.load(com::PropertyBag());
        QCOMPARE(f.control.property("CommPort").toInt(), 2);
        QCOMPARE(f.control.property("BaudRate").toString(), QStringLiteral("9600"));
        QCOMPARE(f.control.property("Slave").toInt(), 0);
        com::PropertyBag saved;
        f.control.save(saved, true);
        // Values equal to their defaults aren't written, so saving straight after loading an empty
        // bag leaves the bag empty.
        QVERIFY(saved.isEmpty());
    }

    void propertiesSurviveSaveAndLoad()
    {
        Fixture f;
        f.setProperty("CommPort", 5);
        f.setProperty("BaudRate", "14400");
        f.setProperty("Slave", 200);
        f.setProperty("Infor", "ABCD");
        com::PropertyBag bag;
        // With true as second argument, save() also clears the changed mark, as the next check
        // shows.
        f.control.save(bag, true);
        QVERIFY(!f.control.isDirty());
        // Infor holds working data and isn't stored, although it was set above.
        QVERIFY(!bag.contains("Infor"));

        // A second control is used so that the values can come from the bag alone.
        Fixture g;
        g.control.load(bag);
        QCOMPARE(g.control.property("CommPort").toInt(), 5);
        QCOMPARE(g.control.property("BaudRate").toString(), QStringLiteral("14400"));
        QCOMPARE(g.control.property("Slave").toInt(), 200);
        // Loading stores the speed as it is, without the check of the accessor.
        g.control.load(com::PropertyBag({ { "BaudRate", "4800" } }));
        QCOMPARE(g.control.property("BaudRate").toString(), QStringLiteral("4800"));
    }

    void newInstanceStartsEmpty()
    {
        Fixture f;
        // initNew() is the path for a control without stored properties; it must end in the same
        // defaults as loading an empty bag.
        f.control.initNew();
        QCOMPARE(f.control.property("CommEvent").toInt(), 0);
        QCOMPARE(f.control.property("Infor").toString(), QString());
        QCOMPARE(f.control.property("BaudRate").toString(), QStringLiteral("9600"));
        QCOMPARE(f.control.property("Slave").toInt(), 0);
    }

    void anyResizeKeepsTheLampRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(400, 300);
        QTest::newRow("smaller") << QSize(5, 5);
        QTest::newRow("zero") << QSize(0, 0);
    }

    void anyResizeKeepsTheLampRow()
    {
        QFETCH(QSize, size);
        Fixture f;
        f.control.resize(size);
        QCOMPARE(f.control.extent(), QSize(900, 240));
        // The pixel size is multiplied by 15, so 400 by 300 becomes 6000 by 4500. Divided by the
        // same 15, the fixed 900 by 240 is 60 by 16, and 16 is the height of a lamp icon.
        f.control.setExtent(size * 15);
        QCOMPARE(f.control.extent(), QSize(900, 240));
    }

    void lampsHaveTheirIconsAndTooltip()
    {
        Fixture f;
        const auto red = f.control.findChildren<QWidget*>("imgNotConnected");
        const auto green = f.control.findChildren<QWidget*>("imgConnected");
        // Both icons exist for each of the two lamps; a lamp changes colour by swapping which one
        // is visible.
        QCOMPARE(red.size(), 2);
        QCOMPARE(green.size(), 2);
        for (QWidget* w : red + green) {
            QCOMPARE(w->toolTip(), QStringLiteral("Toggles Port"));
            QCOMPARE(w->size(), QSize(16, 16));
        }
        QVERIFY(!f.control.lampGreen(0) && !f.control.lampGreen(1));
    }

    void serialEventsAreRelayed_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("receiveGreen");
        QTest::addColumn<bool>("sendGreen");
        // Code 2 turns lamp 0 green and code 1 turns lamp 1 green; another code is relayed too but
        // lights neither.
        QTest::newRow("receive") << 2 << true << false;
        QTest::newRow("send") << 1 << false << true;
        QTest::newRow("other") << 3 << false << false;
    }

    void serialEventsAreRelayed()
    {
        QFETCH(int, code);
        QFETCH(bool, receiveGreen);
        QFETCH(bool, sendGreen);
        Fixture f;
        QList<int> seen;
        // CommEvent is read inside the handler, so it must already hold the new code when OnComm
        // is raised.
        com::EventSink sink(&f.control, "OnComm", [&] { seen << f.control.property("CommEvent").toInt(); });
        f.port->raiseEvent(code);
        QCOMPARE(seen, QList<int> { code });
        QCOMPARE(f.control.lampGreen(0), receiveGreen);
        QCOMPARE(f.control.lampGreen(1), sendGreen);
    }

    // The icons shown follow the lamps while the control is visible, and catch
    // up with what happened while it was hidden when it is shown.
    void lampIconsShowTheLampStates()
    {
        Fixture f;
        auto icon = [&](const char* name, int index) {
            // Icons of one colour share an object name and differ in their Index property, 0 for
            // receive and 1 for send. The callers use the result unchecked, so both indexes have
            // to exist.
            for (QWidget* w : f.control.findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->property("Index").toInt() == index)
                    return w;
            return static_cast<QWidget*>(nullptr);
        };
        auto shows = [&](bool receiveGreen, bool sendGreen) {
            return icon("imgConnected", 0)->isVisible() == receiveGreen
                && icon("imgNotConnected", 0)->isVisible() == !receiveGreen
                && icon("imgConnected", 1)->isVisible() == sendGreen
                && icon("imgNotConnected", 1)->isVisible() == !sendGreen;
        };
        // isVisible() is false for children of a hidden parent, so the control is shown before
        // icons are compared.
        f.control.show();
        QVERIFY(shows(false, false));
        f.port->raiseEvent(2);
        QVERIFY(shows(true, false));
        f.control.hide();
        f.port->raiseEvent(1);
        f.control.show();
        // The send event arrived while hidden: it turned the send lamp green and the receive lamp
        // back to red, and showing the control brings the icons in line.
        QVERIFY(shows(false, true));
    }

    void aboutReturnsTheDeviceText()
    {
        Fixture f;
        // The first four bytes written are address and command frame, then comes size 03 with its
        // check byte. One acknowledgement later the three data bytes follow: 41 xor 42 xor 00 is
        // 03. The 00 ends the text, which leaves AB.
        f.port->afterHex(4, "03 03").afterHex(1, "41 42 00 03");
        QList<bool> sendLampDuring;
        // The lamps are red again once About() returns, so the green send lamp can be seen only
        // from inside an event.
        com::EventSink sink(&f.control, "OnComm", [&] {
            if (f.control.commEvent() == 1)
                sendLampDuring << f.control.lampGreen(1);
        });
        QString text;
        // Called by name through the meta-object, which also proves that About is invokable and
        // returns a QString.
        QVERIFY(QMetaObject::invokeMethod(&f.control, "About", Q_RETURN_ARG(QString, text)));
        QCOMPARE(text, QStringLiteral("AB"));
        QCOMPARE(f.port->writtenHex(), QStringLiteral("00 02 01 01 26 26"));
        QCOMPARE(f.port->writtenParities(), QStringLiteral("MSSSSS"));
        QVERIFY(!sendLampDuring.isEmpty() && sendLampDuring.first());
        QVERIFY(!f.port->isOpen());
        QVERIFY(!f.control.lampGreen(0) && !f.control.lampGreen(1));
    }

    void aboutWithASilentDeviceIsError2001()
    {
        Fixture f;
        // A reply that should be a frame and never starts is reported as 2001, not as the 2003 of
        // a single missing byte.
        QCOMPARE(errorNumber([&] { f.control.About(); }), com::interfaceError(2001));
        QVERIFY(!f.port->isOpen());
    }

    void setModel_data()
    {
        QTest::addColumn<QString>("textAnswer");
        QTest::addColumn<QStringList>("byteAnswers");
        QTest::addColumn<int>("result"); // the Boolean, or the error code
        QTest::addColumn<QString>("wire");
        // The address byte 00 goes out twice here, followed by the ten bytes of the text command.
        const QString model = "00 00 09 04 00 4D 4F 44 45 4C 00 4B";
        // The model number 07 follows as a block of its own with its check byte, and the XOR of
        // one byte is that byte, hence 07 07. True is returned as -1.
        QTest::newRow("accepted") << "26" << QStringList { "26" } << -1 << model + " 07 07";
        // A refused text ends the call with 0, before the model number is sent.
        QTest::newRow("text refused") << "35" << QStringList {} << 0 << model;
        // Three refusals of the number block become error 2001 here, although a refusal of the
        // text gives a plain 0.
        QTest::newRow("model byte NAK three times")
            << "26" << QStringList { "35", "35", "35" } << 2001 << model + " 07 07 07 07 07 07";
        QTest::newRow("model byte silent") << "26" << QStringList {} << 2003 << model + " 07 07";
    }

    void setModel()
    {
        QFETCH(QString, textAnswer);
        QFETCH(QStringList, byteAnswers);
        QFETCH(int, result);
        QFETCH(QString, wire);
        Fixture f;
        // Two address bytes and ten frame bytes come before the first answer; each number block
        // then adds two.
        f.port->afterHex(12, textAnswer);
        for (const QString& a : byteAnswers)
            f.port->afterHex(2, a);
        uchar no = 7;
        // Starts as neither -1 nor 0, so a return value that was never written would fail the
        // comparison.
        short ok = 1;
        const qint64 number = errorNumber([&] {
            QVERIFY(QMetaObject::invokeMethod(&f.control, "SetModel", Q_RETURN_ARG(short, ok), Q_ARG(uchar&, no)));
        });
        // Results above 1 are error codes; -1 and 0 are the returned Boolean.
        if (result > 1)
            QCOMPARE(number, com::interfaceError(result));
        else
            QCOMPARE(int(ok), result);
        QCOMPARE(f.port->writtenHex(), wire);
        // Both address bytes carry mark parity, the rest space. With one blank fewer than bytes,
        // the space count is the blanks less one: 14 bytes have 13 blanks, so 12 follow the two
        // marks.
        QCOMPARE(f.port->writtenParities(), QStringLiteral("MM") + QString(wire.count(' ') - 1, 'S'));
        // The number is passed by reference and must come back unchanged.
        QCOMPARE(no, uchar(7));
        QVERIFY(!f.port->isOpen());
        QVERIFY(!f.control.lampGreen(0) && !f.control.lampGreen(1));
        QCOMPARE(f.port->writesWhileClosed(), 0);
    }
};

// The control is a widget, so this test needs the full application object and not the guiless one.
QTEST_MAIN(TstOstrel)
#include "tst_ostrel.moc"
