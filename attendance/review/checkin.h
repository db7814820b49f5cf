#pragma once

// The segment judgement `ccheckin`: the verdict of one shift segment of one
// person's roster day, from the punches found in its windows, the attendance
// rules and the person's registrations, written into the segment's on-duty
// and off-duty rows of the expected punches `paiban`.

#include "attendance/review/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace attendance::review {

// The rules of the review screen, read from lcValue1 … lcValue7.
struct ReviewRules {
    int nT1 = 0; // late grace, minutes (0 = not set)
    int nT2 = 0; // early grace
    int nT3 = 0; // late absence limit
    int nT4 = 0; // early absence limit
    int nT5 = 0; // late mode: 0 neither, 1 limit only, 2 grace only, 3 both
    int nT6 = 0; // early mode
    int nT7 = 0; // overtime unit, minutes; 0 (missing) counts whole minutes
};

// One registration of `dengji` as the judgement weighs it.
struct Registration {
    QString kind; // `类型`
    Instant start = kNoTime; // `开始时间`
    Instant end = kNoTime; // `结束时间`
};

// The inputs of one judgement, named as the review passes them.
struct SegmentInput {
    bool lTime[4] = {}; // lTime1 … lTime4: on-duty, off-duty, late and early punch present
    Instant dTimeVal[4] = { kNoTime, kNoTime, kNoTime, kNoTime }; // the four punches
    int nType = 1; // the segment judged, 1 to 3
    QString cCustId; // the person's `用户编号`
    Instant dKqVal[6] = { kNoTime, kNoTime, kNoTime, kNoTime, kNoTime, kNoTime }; // start, end of segments 1-3
    QString cJiaBan; // overtime verdict word of the segment; empty for a regular segment
    int nRestT[3] = {}; // rest minutes of segments 1-3
    int nJiaBT[3] = {}; // mid-period overtime minutes of segments 1-3
    QString cXiaDK[3]; // "Y": segment needs no off-duty punch
    QString cZLJiaB; // straight-overtime flags "Y-N-N": characters 1, 3, 5

    // The punch pattern, e.g. "1100".
    QString pattern() const;
    Instant scheduledStart() const; // K1 of the judged segment
    Instant scheduledEnd() const; // K2
};

// What an outcome writes into one row; a field left unset stays as it was.
struct RowWrite {
    std::optional<Instant> punch; // `打卡时间`; kNoTime writes it empty
    std::optional<QString> code; // `审定项`
    std::optional<qint64> valueSecs; // `审定值`, in seconds (stored as minutes)
    std::optional<qint64> midSecs; // `中途加班`, in seconds
    bool empty() const { return !punch && !code && !valueSecs && !midSecs; }
    // Later fields replace earlier ones.
    void merge(const RowWrite& later);
};

// The writes of one judgement.
struct SegmentVerdict {
    RowWrite onDuty;
    RowWrite offDuty;
    bool stopped = false; // a leave stopped the judgement before the pattern was weighed
    bool leave = false; // a registration overlaps the segment
    qint64 leaveSecs = 0;
};

// Judges one segment; pure. `leaves` are the person's registrations in the order
// of entry. Leave minutes are those of every leave registration overlapping the
// segment, clipped to it, time covered twice counted once; "加班" never counts.
SegmentVerdict judgeSegment(const SegmentInput& in, const ReviewRules& rules, const QList<Registration>& leaves);

// The rows of `paiban` as the judgement finds and writes them by record number.
class PunchRows {
public:
    struct Key {
        QString person; // `用户编号`
        Instant scheduled = kNoTime; // `考勤时间`
    };
    virtual ~PunchRows() = default;
    // The person and scheduled time of a live row; nullopt when there is none at recno.
    virtual std::optional<Key> key(qint64 recno) const = 0;
    // Writes the named fields of the row; false with the reason when refused.
    virtual bool write(qint64 recno, const RowWrite& w, QString* error) = 0;
};

struct CheckinResult {
    bool onDutyFound = false; // the row at lnR is the segment's on-duty row
    bool offDutyFound = false; // lnR or lnR + 1 is its off-duty row
    QStringList failures; // writes refused
};

// The judgement `ccheckin`: judges the segment and writes its verdict. The
// on-duty row is the row at `lnR`, written only when its person is `cCustId`
// and its scheduled time K1; each of the rows at `lnR` and `lnR` + 1 whose
// person is `cCustId` and scheduled time K2 is the off-duty row. The on-duty
// row is written first. Minutes below 0 are stored as 0.
CheckinResult ccheckin(
    const SegmentInput& in, const ReviewRules& rules, qint64 lnR, PunchRows& rows, const QList<Registration>& leaves);

// The unit rounding of the overtime rules, on seconds: unit × INT(x / unit + 0.001)
// of x minutes, in seconds; a unit of 0 or below rounds to whole minutes.
qint64 unitRound(qint64 secs, int unit);
// Seconds as whole minutes, halves away from zero.
qint64 roundedMinutes(qint64 secs);

} // namespace attendance::review
