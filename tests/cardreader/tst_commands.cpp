/*
 * Checks the commands of the Ostrel control against a scripted serial device, down to the single
 * byte. The data functions fill rows with a call's label, the device's script, the expected
 * outcome as text and the bytes expected on the wire. runRow gives the script to a fresh control,
 * lets `call` look up the label and perform it, and compares the outcome, the bytes and their
 * parities. `call` turns the result, the out-arguments or a raised COM error into one string, so a
 * row's label must exist in its table. A few tests at the end use the control directly, for
 * timing, design mode and calls by name.
 */
#include "tests/cardreader/controlfixture.h"

#include <QTest>

using namespace ostrel;

namespace {

// A result that is neither of the two Boolean values is shown as its number, so a command
// returning one cannot pass for T or F.
QString b(short result)
{
    return result == com::VariantTrue ? "T" : result == com::VariantFalse ? "F" : QString::number(result);
}

// Every call of the tables below, with out-arguments that start as "old" (texts) or 7 (numbers).
// Gives the result and the out-arguments after the call, blank-separated.
QString call(Ostrel& c, const QString& name)
{
    // These start values show up in the expected texts: "F old" means a failed call left the text
    // alone, "F 7 old" that the number was kept too.
    QString s1 = "old", s2 = "old";
    int value = 7;
    uchar byte = 7;
    static const QString sn16 = "0123456789ABCDEF";
    // Built anew for every call, because the lambdas refer to this call's local variables; a
    // static table would keep references to variables that are gone.
    const QHash<QString, std::function<QString()>> calls = {
        { "WriteTime", [&]() -> QString { return b(c.WriteTime("26122109300001")); } },
        { "SetKey", [&]() -> QString { return b(c.SetKey(" FFFFFFFFFFFF01 ")); } },
        { "SetKey 13", [&]() -> QString { return b(c.SetKey("FFFFFFFFFFFF0")); } },
        { "SetKey 15", [&]() -> QString { return b(c.SetKey("FFFFFFFFFFFF012")); } },
        { "SetKey not hex", [&]() -> QString { return b(c.SetKey("FFFFFFFFFFFF0G")); } },
        { "SetSelectCard", [&]() -> QString { return b(c.SetSelectCard("1a2b3c4d")); } },
        { "SetSelectCard 9", [&]() -> QString { return b(c.SetSelectCard("1a2b3c4d5")); } },
        { "SetOperationKey", [&]() -> QString { return b(c.SetOperationKey(15, "A0A1A2A3A4A5")); } },
        { "SetOperationKey mode 16", [&]() -> QString { return b(c.SetOperationKey(16, "A0A1A2A3A4A5")); } },
        { "SetOperationKey 11", [&]() -> QString { return b(c.SetOperationKey(1, "A0A1A2A3A4A")); } },
        { "SetTimeOver", [&]() -> QString { return b(c.SetTimeOver(30)); } },
        { "AddBlackList", [&]() -> QString { return b(c.AddBlackList("00012345")); } },
        { "DelBlackList", [&]() -> QString { return b(c.DelBlackList("00012345")); } },
        { "ClearBlackList", [&]() -> QString { return b(c.ClearBlackList()); } },
        { "ClearKey",
            [&]() -> QString {
                // The result comes in a variant, so its type is checked as well as its value: a
                // Boolean travels as a short.
                const QVariant v = c.ClearKey();
                return v.typeId() == QMetaType::Short ? b(v.value<short>()) : QString("not a Boolean");
            } },
        { "WriteValueBlock", [&]() -> QString { return b(c.WriteValueBlock(5, 1000, s1)) + " " + s1; } },
        { "WriteValueBlock -1", [&]() -> QString { return b(c.WriteValueBlock(5, -1, s1)) + " " + s1; } },
        { "IncrementCard", [&]() -> QString { return b(c.IncrementCard(5, 1000, s1)) + " " + s1; } },
        { "DecrementCard", [&]() -> QString { return b(c.DecrementCard(5, 1000, s1)) + " " + s1; } },
        { "WriteCard",
            [&]() -> QString { return b(c.WriteCard(63, "00112233445566778899AABBCCDDEEFF", s1)) + " " + s1; } },
        { "ReadCardSN", [&]() -> QString { return b(c.ReadCardSN(s1)) + " " + s1; } },
        { "ReadCard", [&]() -> QString { return b(c.ReadCard(5, s1, s2)) + " " + s1 + " " + s2; } },
        { "ReadCard 64", [&]() -> QString { return b(c.ReadCard(64, s1, s2)) + " " + s1 + " " + s2; } },
        { "ReadValueBlock",
            [&]() -> QString {
                // The call gets its own statement because the operands of + have no fixed order:
                // in one expression, `value` could be turned into text before the call has filled
                // it.
                const QString r = b(c.ReadValueBlock(5, value, s1));
                return r + " " + QString::number(value) + " " + s1;
            } },
        { "ReadValueBlock 64",
            [&]() -> QString {
                const QString r = b(c.ReadValueBlock(64, value, s1));
                return r + " " + QString::number(value) + " " + s1;
            } },
        { "WriteValueBlock 64", [&]() -> QString { return b(c.WriteValueBlock(64, 1, s1)) + " " + s1; } },
        { "IncrementCard 64", [&]() -> QString { return b(c.IncrementCard(64, 1, s1)) + " " + s1; } },
        { "DecrementCard 64", [&]() -> QString { return b(c.DecrementCard(64, 1, s1)) + " " + s1; } },
        { "WriteCard 64", [&]() -> QString { return b(c.WriteCard(64, "00", s1)) + " " + s1; } },
        { "ReadTime", [&]() -> QString { return b(c.ReadTime(s1)) + " " + s1; } },
        { "ReadSN", [&]() -> QString { return b(c.ReadSN(s1)) + " " + s1; } },
        { "ReadState",
            [&]() -> QString {
                const QString r = b(c.ReadState(byte));
                return r + " " + QString::number(byte, 16).toUpper();
            } },
        { "ReadStatus",
            [&]() -> QString {
                // ReadStatus hands the byte back as its result, where ReadState uses an
                // out-argument, and the variant must hold exactly a byte.
                const QVariant v = c.ReadStatus();
                return v.typeId() == QMetaType::UChar ? QString::number(v.value<uchar>(), 16).toUpper()
                                                      : QString("not a Byte");
            } },
        { "ReadSetting", [&]() -> QString { return b(c.ReadSetting(3, s1)) + " " + s1; } },
        { "WriteSetting", [&]() -> QString { return b(c.WriteSetting(3, "0102")); } },
        { "WriteSetting text type", [&]() -> QString { return b(c.WriteSetting(QString("3"), "0102")); } },
        { "WriteSetting bad type", [&]() -> QString { return b(c.WriteSetting(QString("three"), "0102")); } },
        { "WriteSetting 256", [&]() -> QString { return b(c.WriteSetting(256, "0102")); } },
        { "WriteSN", [&]() -> QString { return b(c.WriteSN("A12")); } },
        { "WriteSN 16", [&]() -> QString { return b(c.WriteSN(sn16)); } },
        { "WriteSN 17", [&]() -> QString { return b(c.WriteSN(sn16 + "G")); } },
        { "WriteAllDevTime",
            [&]() -> QString {
                c.WriteAllDevTime("26122109300001");
                // There is no result to show; this text means that the call returned without
                // raising an error.
                return QString("void");
            } },
        { "WriteTime not hex", [&]() -> QString { return b(c.WriteTime("0G")); } },
        { "AddBlackList oversized", [&]() -> QString { return b(c.AddBlackList(QString(254 * 2, '0'))); } },
        { "ReadRecordTotal", [&]() -> QString { return b(c.ReadRecordTotal(s1)) + " " + s1; } },
        { "ReadFirstRecord", [&]() -> QString { return b(c.ReadFirstRecord(s1)) + " " + s1; } },
        { "ReadNextRecord", [&]() -> QString { return b(c.ReadNextRecord(s1)) + " " + s1; } },
        { "WriteStatus", [&]() -> QString { return b(c.WriteStatus(s1)) + " " + s1; } },
    };
    // Without this check a mistyped label would give an empty function, and calling that throws an
    // exception unrelated to the control.
    if (!calls.contains(name))
        return "no such call " + name;
    try {
        return calls.value(name)();
    } catch (const com::ComError& e) {
        const qint64 n = e.number();
        // Run-time errors such as 5, 6, 13 and 382 are positive and shown as they are. The
        // control's own errors lie on the base interfaceError(0), which is taken off, so
        // interfaceError(2003) reads "error 2003".
        return QString("error %1").arg(n > 0 ? n : n - com::interfaceError(0));
    }
}

} // namespace

// Each row: the call, the device's script, the result with the out-arguments,
// and every byte the control wrote (the address byte 12 with mark parity first).
class TstCommands : public QObject {
    Q_OBJECT

    void columns()
    {
        // A data function has to call this before it adds a row, and the order must be that of the
        // values in row(). Like row, acked and runRow it stands outside the slots, so QtTest does
        // not run it as a test.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("wire");
    }

    // The tag names the row in the test output, while `name` is the label that `call` looks up.
    // The two differ where one call has several rows.
    void row(
        const QString& tag, const QString& name, const QString& script, const QString& expected, const QString& wire)
    {
        QTest::newRow(qPrintable(tag)) << name << script << expected << wire;
    }

    // A command answered with ACK, NAK and silence; `request` is its frame.
    void acked(const QString& name, const QString& request, const QString& extra = QString())
    {
        // Bytes on the wire before the device answers: one more than the blanks in the frame, plus
        // the address byte. "02 90 90" has two blanks and gives 4.
        const int n = int(request.count(' ') + 2);
        row(name + " ACK", name, QString("%1>26").arg(n), "T" + extra, "12 " + request);
        row(name + " NAK", name, QString("%1>35").arg(n), "F" + extra, "12 " + request);
        // Silence raises an error, while a NAK is an ordinary false result.
        row(name + " silent", name, "", "error 2003", "12 " + request);
    }

    void runRow()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(QString, wire);
        // A control of its own for each row, so no open port or setting carries over from the row
        // before.
        fixture::Control f;
        f.setProperty("Slave", 0x12);
        f.script(script);
        QCOMPARE(call(f.control, name), expected);
        QCOMPARE(f.port->writtenHex(), wire);
        // A call refused before sending writes nothing, while the comparison below would still
        // expect the M of an address byte.
        if (!wire.isEmpty()) {
            // The address byte alone with mark parity, every other byte with space parity.
            QCOMPARE(f.port->writtenParities(), "M" + QString(wire.count(' '), 'S'));
        }
        QCOMPARE(f.port->writesWhileClosed(), 0);
        // The port is opened for one command and closed again, also after a refusal or an error,
        // and both lamps are off by then.
        QVERIFY(!f.port->isOpen());
        QVERIFY(!f.control.lampGreen(0) && !f.control.lampGreen(1));
    }

private Q_SLOTS:
    void ackOnlyCommands_data()
    {
        columns();
        // The first byte counts those after it, and the last is the XOR of the command and data
        // bytes. Here 09 stands for 05, seven data bytes and the check byte, and 05 ^ 26 ^ 12 ^ 21
        // ^ 09 ^ 30 ^ 00 ^ 01 = 28.
        acked("WriteTime", "09 05 26 12 21 09 30 00 01 28");
        // The call passes the key with blanks on both sides; they are dropped, and the 14 digits
        // become seven bytes.
        acked("SetKey", "09 81 FF FF FF FF FF FF 01 80");
        acked("SetSelectCard", "06 83 1A 2B 3C 4D C3");
        // Uses the same command byte as SetKey, with the mode 15 (0F) placed before the six key
        // bytes.
        acked("SetOperationKey", "09 81 0F A0 A1 A2 A3 A4 A5 8F");
        // The number 30 is sent as the byte 1E.
        acked("SetTimeOver", "03 8B 1E 95");
        acked("AddBlackList", "06 8E 00 01 23 45 E9");
        acked("DelBlackList", "06 8F 00 01 23 45 E8");
        acked("ClearBlackList", "02 90 90");
        acked("ClearKey", "02 82 82");
    }
    void ackOnlyCommands() { runRow(); }

    void cardSerialCommands_data()
    {
        columns();
        // After the ACK the device sends the card's serial number, four bytes and a check byte.
        // Numbers go out as four bytes, high byte first: 1000 is 00 00 03 E8.
        const QList<QPair<QString, QString>> commands = {
            { "WriteValueBlock", "07 87 05 00 00 03 E8 69" },
            { "IncrementCard", "07 88 05 00 00 03 E8 66" },
            { "DecrementCard", "07 89 05 00 00 03 E8 67" },
            { "ReadCardSN", "02 8A 8A" },
            { "WriteCard", "13 85 3F 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF BA" },
        };
        for (const auto& [name, request] : commands) {
            const int n = int(request.count(' ') + 2);
            // DE ^ AD ^ BE ^ EF = 22, so the frame is accepted and the control confirms it with a
            // 26 of its own, the last byte on the wire.
            row(name + " ACK", name, QString("%1>26 DEADBEEF 22").arg(n), "T DEADBEEF", "12 " + request + " 26");
            row(name + " NAK", name, QString("%1>35").arg(n), "F old", "12 " + request);
            row(name + " silent", name, "", "error 2003", "12 " + request);
            // The command was acknowledged but the serial number did not follow. This is error
            // 2001, unlike the 2003 of a device that did not answer at all.
            row(name + " no frame", name, QString("%1>26").arg(n), "error 2001", "12 " + request);
        }
        // A negative number goes out in two's complement. The four FF cancel out in the check
        // byte, which leaves 87 ^ 05 = 82.
        row("WriteValueBlock -1", "WriteValueBlock -1", "8>26 DEADBEEF 22", "T DEADBEEF",
            "12 07 87 05 FF FF FF FF 82 26");
    }
    void cardSerialCommands() { runRow(); }

    void readCommands_data()
    {
        columns();
        const QString card = "03 84 05 81";
        // Two frames follow the ACK, the serial number and then the 16 data bytes, each confirmed
        // with 26. The out-arguments come the other way round, data first.
        row("ReadCard ACK", "ReadCard", "5>26 DEADBEEF 22 00112233445566778899AABBCCDDEEFF 00",
            "T 00112233445566778899AABBCCDDEEFF DEADBEEF", "12 " + card + " 26 26");
        row("ReadCard NAK", "ReadCard", "5>35", "F old old", "12 " + card);
        row("ReadCard silent", "ReadCard", "", "error 2003", "12 " + card);
        const QString value = "03 86 05 83";
        // 03 ^ E8 = EB, and 000003E8 is read back as 1000.
        row("ReadValueBlock ACK", "ReadValueBlock", "5>26 DEADBEEF 22 000003E8 EB", "T 1000 DEADBEEF",
            "12 " + value + " 26 26");
        // The four bytes are read as a signed number, so FFFFFFFF is -1 and not 4294967295.
        row("ReadValueBlock -1", "ReadValueBlock", "5>26 DEADBEEF 22 FFFFFFFF 00", "T -1 DEADBEEF",
            "12 " + value + " 26 26");
        row("ReadValueBlock NAK", "ReadValueBlock", "5>35", "F 7 old", "12 " + value);
        row("ReadValueBlock silent", "ReadValueBlock", "", "error 2003", "12 " + value);
        row("ReadTime", "ReadTime", "3>26122109300001 2D", "T 26122109300001", "12 02 07 07 26");
        // The clock frame comes without an ACK before it, so silence counts as a missing frame,
        // 2001, and not as a missing answer, 2003.
        row("ReadTime silent", "ReadTime", "", "error 2001", "12 02 07 07");
        // The check byte should be 2D. The control answers a bad frame with 35 to have it
        // repeated, and after the third one gives up with error 2000.
        row("ReadTime bad frames", "ReadTime", "3>26122109300001 00; 1>26122109300001 00; 1>26122109300001 00",
            "error 2000", "12 02 07 07 35 35 35");
        // The length arrives as a block of its own: 04 for three characters and a closing 00,
        // followed by its check byte, which for a single byte is the same 04. The control confirms
        // it before the text comes, and the 00 is not part of the result.
        row("ReadSN ACK", "ReadSN", "3>26 04 04; 1>41 31 32 00 42", "T A12", "12 02 02 02 26 26");
        row("ReadSN NAK", "ReadSN", "3>35", "F old", "12 02 02 02");
        row("ReadSN silent", "ReadSN", "", "error 2003", "12 02 02 02");
        row("ReadState", "ReadState", "2>5A", "T 5A", "12 00");
        // A silent device gives false here and sets the byte to 0, replacing the 7; ReadStatus
        // sends the same bytes but raises an error.
        row("ReadState silent", "ReadState", "", "F 0", "12 00");
        row("ReadStatus", "ReadStatus", "2>5A", "5A", "12 00");
        row("ReadStatus silent", "ReadStatus", "", "error 2003", "12 00");
    }
    void readCommands() { runRow(); }

    void settingCommands_data()
    {
        columns();
        const QString read = "03 0A 03 09";
        // The reply starts with the number of data bytes, 02, and ends with their XOR: 01 ^ 02 =
        // 03.
        row("ReadSetting", "ReadSetting", "5>02 0102 03", "T 0102", "12 " + read + " 26");
        row("ReadSetting 80", "ReadSetting", "5>50 " + QString("AB").repeated(80) + " 00",
            "T " + QString("AB").repeated(80), "12 " + read + " 26");
        // 50 hex, 80 bytes, is the longest reply accepted. An announced 81 is refused without a
        // confirming 26.
        row("ReadSetting 81", "ReadSetting", "5>51", "F ", "12 " + read);
        row("ReadSetting silent", "ReadSetting", "", "F ", "12 " + read);
        // Every failure of ReadSetting gives false and an emptied text, with no error raised and
        // the old text not kept.
        row("ReadSetting frame missing", "ReadSetting", "5>02", "F ", "12 " + read);
        const QString write = "05 0B 03 01 02 0B";
        row("WriteSetting ACK", "WriteSetting", "7>26", "T", "12 " + write);
        row("WriteSetting NAK", "WriteSetting", "7>35", "F", "12 " + write);
        // Silence is false here as well, unlike the commands checked through acked.
        row("WriteSetting silent", "WriteSetting", "", "F", "12 " + write);
        row("WriteSetting type as text", "WriteSetting text type", "7>26", "T", "12 " + write);
        // The type arrives as a variant: the text "3" is converted, "three" raises a type mismatch
        // (13) and 256 an overflow of the byte (6), before anything is sent.
        row("WriteSetting type not a number", "WriteSetting bad type", "", "error 13", "");
        row("WriteSetting type 256", "WriteSetting 256", "", "error 6", "");
    }
    void settingCommands() { runRow(); }

    void serialNumberWrite_data()
    {
        columns();
        // Three steps, each waiting for its ACK: the command, the length with its check byte, then
        // the text with a closing 00 and its check byte, 41 ^ 31 ^ 32 = 42.
        row("three characters", "WriteSN", "3>26; 2>26; 5>26", "T", "12 02 03 03 04 04 41 31 32 00 42");
        // 16 characters and the closing 00 make 17 bytes, 11 hex. One more character is refused
        // with false.
        row("sixteen characters", "WriteSN 16", "3>26; 2>26; 18>26", "T",
            "12 02 03 03 11 11 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 00 06");
        // A NAK makes the control send the same block again, so 04 04 is on the wire twice.
        row("block repeated after NAK", "WriteSN", "3>26; 2>35; 2>26; 5>26", "T",
            "12 02 03 03 04 04 04 04 41 31 32 00 42");
        row("command refused", "WriteSN", "3>35", "error 2001", "12 02 03 03");
        // The third NAK in a row ends the attempts with an error, after the text block has gone
        // out three times.
        row("block refused", "WriteSN", "3>26; 2>26; 5>35; 5>35; 5>35", "error 2001",
            "12 02 03 03 04 04 41 31 32 00 42 41 31 32 00 42 41 31 32 00 42");
        row("silent", "WriteSN", "3>26", "error 2003", "12 02 03 03 04 04");
        row("seventeen characters", "WriteSN 17", "", "F", "");
    }
    void serialNumberWrite() { runRow(); }

    void refusedBeforeSending_data()
    {
        columns();
        // Block 63 is still sent by the WriteCard rows above; 64 is the first one refused. The
        // expected text depends on how many out-arguments the call shows, all left at their start
        // values.
        for (const QString name : { "ReadCard 64", "ReadValueBlock 64", "WriteValueBlock 64", "IncrementCard 64",
                 "DecrementCard 64", "WriteCard 64" })
            row(name, name, "",
                name.startsWith("ReadCard")        ? "F old old"
                    : name.startsWith("ReadValue") ? "F 7 old"
                                                   : "F old",
                "");
        // A key has exactly 14 hex digits, so one digit less or more is refused, as is the right
        // length with a G in it.
        row("SetKey 13 digits", "SetKey 13", "", "F", "");
        row("SetKey 15 digits", "SetKey 15", "", "F", "");
        row("SetKey not hex", "SetKey not hex", "", "F", "");
        row("SetSelectCard 9 digits", "SetSelectCard 9", "", "F", "");
        // Mode 15 is accepted above, so the limit lies between 15 and 16.
        row("SetOperationKey mode 16", "SetOperationKey mode 16", "", "F", "");
        row("SetOperationKey 11 digits", "SetOperationKey 11", "", "F", "");
        // These four give false without opening a conversation with the device, and the text
        // passed in stays as it was.
        for (const QString name : { "ReadRecordTotal", "ReadFirstRecord", "ReadNextRecord", "WriteStatus" })
            row(name, name, "", "F old", "");
        // Text that cannot be sent is refused before the address byte goes out.
        row("WriteTime not hex", "WriteTime not hex", "", "error 5", "");
        // 254 data bytes with the command and the check byte make 256, one more than the length
        // byte can hold.
        row("oversized request", "AddBlackList oversized", "", "error 6", "");
    }
    void refusedBeforeSending() { runRow(); }

    void broadcastClock()
    {
        fixture::Control f;
        f.setProperty("Slave", 0x12);
        QCOMPARE(call(f.control, "WriteAllDevTime"), QStringLiteral("void"));
        // The broadcast goes to address FF in place of the slave's 12, and its command byte 06
        // changes the check byte from 28 to 2B. The device is silent, yet the call returns
        // normally: no answer is awaited.
        QCOMPARE(f.port->writtenHex(), QStringLiteral("FF 09 06 26 12 21 09 30 00 01 2B"));
        QCOMPARE(f.port->writtenParities(), QStringLiteral("MSSSSSSSSSS"));
        QVERIFY(!f.port->isOpen());
    }

    void statusWaitsFiftyMilliseconds()
    {
        fixture::Control f;
        const qint64 start = f.clock.monotonicMs();
        QCOMPARE(call(f.control, "ReadStatus"), QStringLiteral("error 2003"));
        // Measured on the test clock that the control and the scripted device share, so no real
        // time has to pass.
        QCOMPARE(f.clock.monotonicMs() - start, qint64(50));
    }

    void writeSettingIsRefusedAtDesignTime()
    {
        fixture::Control f;
        // The container reports design mode, and the call has to raise its error before a byte is
        // written.
        f.site.userMode = false;
        QCOMPARE(call(f.control, "WriteSetting"), QStringLiteral("error 382"));
        QVERIFY(f.port->written().isEmpty());
    }

    void readCardKeepsTheSerialNumberReadBeforeAFailure()
    {
        fixture::Control f;
        QString data = "old", sn = "old";
        // The script ends after the serial number; the data frame is missing.
        f.script("5>26 DEADBEEF 22");
        QCOMPARE(fixture::errorNumber([&] { f.control.ReadCard(5, data, sn); }), com::interfaceError(2001));
        // An out-argument is filled as soon as its frame is complete, so the serial number
        // survives the error while the data keeps its old text.
        QCOMPARE(sn, QStringLiteral("DEADBEEF"));
        QCOMPARE(data, QStringLiteral("old"));
    }

    void commandsAreReachedByName()
    {
        fixture::Control f;
        f.script("5>26 DEADBEEF 22");
        QString sn = "old";
        short result = 0;
        // The argument types must match the declared method exactly, including the reference to
        // the text; otherwise invokeMethod finds no method and returns false.
        QVERIFY(QMetaObject::invokeMethod(&f.control, "WriteValueBlock", Q_RETURN_ARG(short, result), Q_ARG(uchar, 5),
            Q_ARG(int, 1000), Q_ARG(QString&, sn)));
        QCOMPARE(result, com::VariantTrue);
        QCOMPARE(sn, QStringLiteral("DEADBEEF"));
    }
};

QTEST_MAIN(TstCommands)
#include "tst_commands.moc"
