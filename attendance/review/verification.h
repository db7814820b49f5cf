#pragma once

// What the review screen shows and changes: the caption's span of the
// expected punches, a person's expected punches, and verdicts set by hand.

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace attendance::review {

// One expected punch of `paiban` as the review screen lists it.
struct ExpectedPunch {
    qint64 recno = 0;
    QString scheduled; // `考勤时间`, "yyyy/MM/dd HH:mm"
    QString weekday; // `星期`
    QString ordinal; // `次数`
    QString punch; // `打卡时间`, "yyyy/MM/dd HH:mm"; empty when none was used
    QString code; // `审定项`
    QVariant value; // `审定值`, minutes
    QVariant mid; // `中途加班`, minutes
    QString shift; // `新班别`
    bool banded = false; // `颜色` is "1"
};

// The person's expected punches in the table's person-number order.
QList<ExpectedPunch> expectedPunchesOf(const QString& person);

// Stores a verdict chosen by hand; only the words of the verdict list are taken.
bool setVerdictCode(qint64 recno, const QString& code, rt::EngineError* error = nullptr);
// The most minutes a verdict takes by hand: far more than a day's, and few
// enough for the summaries and the payroll to add up exactly.
inline constexpr double kMaxTypedMinutes = 99999.99;
// The minutes typed into "審定值": blank for 0, else a plain number of minutes
// from 0 to kMaxTypedMinutes with at most two decimals, stored whole when it is
// whole. Nothing else is minutes: no sign, no exponent, no "inf" or "nan".
std::optional<QVariant> typedMinutes(const QString& text);
// What the screen says when typed minutes are refused.
QString typedMinutesRefusal();
// Stores the verdict's minutes typed by hand, as typedMinutes() reads them;
// false, and nothing stored, for a text that is not such minutes.
bool setVerdictMinutes(qint64 recno, const QString& typed, rt::EngineError* error = nullptr);

// The caption of the review screen: "用戶考勤審核", 13 blanks, "考勤日期﹕" and the
// span of the expected punches (the first row's day and the last-but-one
// row's day in person-number order, joined by "─"), or "無" when there are none.
QString reviewCaption();

// Minutes as the lists show them: blank when 0 or empty.
QString minutesText(const QVariant& minutes);

} // namespace attendance::review
