/*
 * Loads and saves the reader settings in the [Defaults] section for two screens. A missing key
 * yields a default, and numbers are held to their ranges on reading and again on writing, so a
 * hand-edited value can't get past them. Both structures share ReaderId and WindowMode, so saving
 * one screen changes what the other reads.
 */
#include "devices/readers.h"

#include "platform/runtime/profile.h"

namespace devices {

namespace {

const QString kDefaults = QStringLiteral("Defaults");

// A key's number when it holds a value, brought into the range its box allows.
int storedNumber(const QString& key, int readSize, int fallback, int low, int high)
{
    const QString text = rt::iniText(kDefaults, key, readSize);
    // An empty text means no value and takes the fallback; a stored "0" is a value, so for
    // ComPortId it is raised to 1, while 999 for ReaderId becomes 254.
    if (text.isEmpty())
        return fallback;
    return int(qBound(qint64(low), rt::leadingNumber(text), qint64(high)));
}

bool storedOverlay()
{
    const QString text = rt::iniText(kDefaults, QStringLiteral("WindowMode"), 7);
    // An empty text counts as overlay here, although isOverlayMode would call it a preview.
    return text.isEmpty() || isOverlayMode(text);
}

} // namespace

bool isOverlayMode(const QString& stored)
{
    return stored.trimmed() == QLatin1String("Overlay");
}

QString windowModeText(bool overlay)
{
    return overlay ? QStringLiteral("Overlay") : QStringLiteral("Preview");
}

ReaderDefaults readReaderDefaults()
{
    ReaderDefaults d;
    d.readerId = storedNumber(QStringLiteral("ReaderId"), 3, 0, 0, kReaderIdMax);
    d.readerTou = storedNumber(QStringLiteral("ReaderTou"), 1, 0, 0, kReaderTouMax);
    d.overlay = storedOverlay();
    return d;
}

bool writeReaderDefaults(const ReaderDefaults& d)
{
    // The chain stops at the first failed write, so keys before it may already hold new values.
    return rt::iniWrite(kDefaults, QStringLiteral("ReaderId"), QString::number(qBound(0, d.readerId, kReaderIdMax)))
           && rt::iniWrite(kDefaults, QStringLiteral("ReaderTou"), QString::number(qBound(0, d.readerTou, kReaderTouMax)))
           && rt::iniWrite(kDefaults, QStringLiteral("WindowMode"), windowModeText(d.overlay));
}

ReaderSettings readReaderSettings()
{
    ReaderSettings s;
    const QString type = rt::iniText(kDefaults, QStringLiteral("ReadType"), 7);
    const qint64 t = rt::leadingNumber(type);
    // Unlike the other numbers this one isn't clamped: a stored 4 leaves type 1 with
    // readTypeStored false.
    if (!type.isEmpty() && t >= 1 && t <= 3) {
        s.readType = int(t);
        s.readTypeStored = true;
    }
    s.readerId = storedNumber(QStringLiteral("ReaderId"), 3, 0, 0, kReaderIdMax);
    s.overlay = storedOverlay();
    s.comPortId = storedNumber(QStringLiteral("ComPortId"), 3, 1, kComPortMin, kComPortMax);
    return s;
}

bool writeReaderSettings(const ReaderSettings& s)
{
    return rt::iniWrite(kDefaults, QStringLiteral("ReadType"), QString::number(qBound(1, s.readType, 3)))
           && rt::iniWrite(kDefaults, QStringLiteral("ReaderId"), QString::number(qBound(0, s.readerId, kReaderIdMax)))
           && rt::iniWrite(kDefaults, QStringLiteral("ComPortId"),
                           QString::number(qBound(kComPortMin, s.comPortId, kComPortMax)))
           && rt::iniWrite(kDefaults, QStringLiteral("WindowMode"), windowModeText(s.overlay));
}

} // namespace devices
