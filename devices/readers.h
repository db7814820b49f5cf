#pragma once

#include <QString>

// The reader settings of MENJIN.INI [Defaults]: which controller reads cards and
// is watched by the video monitor (`ReaderId`), the default reader number
// (`ReaderTou`), the device that takes new cards into the stock (`ReadType`),
// the serial port of the desktop card devices (`ComPortId`) and the window mode
// of the camera picture (`WindowMode`). Values are kept inside their ranges.
namespace devices {

inline constexpr int kReaderIdMax = 254;
inline constexpr int kReaderTouMax = 4;
inline constexpr int kComPortMin = 1;
inline constexpr int kComPortMax = 255;

// Only the exact text "Overlay" means an overlay window; any other stored text a preview.
bool isOverlayMode(const QString& stored);
QString windowModeText(bool overlay); // "Overlay" or "Preview"

// The defaults the screen `reader` edits.
struct ReaderDefaults {
    int readerId = 0;    // `ReaderId`, 0..254
    int readerTou = 0;   // `ReaderTou`, 0..4
    bool overlay = true; // `WindowMode`
};
// Reads the three keys (3, 1 and 7 characters); a missing or empty key keeps its default.
ReaderDefaults readReaderDefaults();
// Writes ReaderId, ReaderTou and WindowMode, in that order. False when the file
// could not be written.
bool writeReaderDefaults(const ReaderDefaults& defaults);

// The settings the screen `reader2` edits.
struct ReaderSettings {
    int readType = 1;    // `ReadType`: 1 the reader controller, 2 an ID, 3 an IC card-issuing device
    bool readTypeStored = false; // a stored 1, 2 or 3 was found (else both number boxes stay enabled)
    int readerId = 0;    // `ReaderId`, 0..254
    int comPortId = 1;   // `ComPortId`, 1..255
    bool overlay = true; // `WindowMode`
};
// Reads ReadType (7 characters), ReaderId (3), WindowMode (7) and ComPortId (3).
ReaderSettings readReaderSettings();
// Writes ReadType, ReaderId, ComPortId and WindowMode, in that order. False when
// the file could not be written.
bool writeReaderSettings(const ReaderSettings& settings);

} // namespace devices
