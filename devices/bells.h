#pragma once

#include <QString>

// The bell strings of a controller (`set`.`闹铃01` to `闹铃16`): 8 upper-case
// hexadecimal digits, four bytes written as the hexadecimal digits of their
// values: flags (bit 7 on, bit 6 Saturday .. bit 0 Sunday), hour, minute and
// ring duration in seconds.
namespace devices {

inline constexpr int kBells = 16;
// Every bell starts off, on every weekday, at 00:00, ringing 16 seconds.
inline const QString kDefaultBell = QStringLiteral("7F000010");

struct Bell {
    bool on = false;
    int days = 0; // bit 0 Sunday .. bit 6 Saturday
    int hour = 0;
    int minute = 0;
    int seconds = 0;

    bool ringsOn(int weekday) const { return (days >> weekday) & 1; } // 0 Sunday .. 6 Saturday
    void setRingsOn(int weekday, bool rings);
    bool operator==(const Bell&) const = default;
};

// The field of bell `number` (1 to 16): "闹铃01".
QString bellField(int number);

// Takes a bell string apart; a missing or non-hexadecimal digit counts as 0.
Bell decodeBell(const QString& text);
// The bell string of a bell: each byte as two upper-case digits, zero-filled.
QString encodeBell(const Bell& bell);

// The bell with bit 7 of its flags set to `on`; every other digit as it was.
QString bellWithOn(const QString& text, bool on);
// The bell with digits 3 to 6 replaced by the hour and minute; flags and
// duration as they were.
QString bellWithTime(const QString& text, int hour, int minute);
// What the controller page stores after the bell options dialog: bit 7 from the
// page's own on box, bits 6 to 0 and digits 3 to 8 from the returned string.
QString bellAfterOptions(bool pageOn, const QString& returned);

// The bell's time as the page's time box shows it: hour and minute in decimal,
// two digits each, "HH:MM".
QString bellTimeText(const QString& text);

// The numbers a "99:99" box holds while it is being typed in: positions 1-2
// and 4-5, blanks ignored, an empty pair 0.
void typedTime(const QString& box, int* hour, int* minute);

} // namespace devices
