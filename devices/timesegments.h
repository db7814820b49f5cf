#pragma once

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QStringList>

// Time segments (`timeduan`, 32 per door) and time zones (`timequ`, 64 per
// door, four segment numbers each), reached by the doors' fixed record
// positions, and the time-entry check of every HH:MM time box.
namespace devices {

// The outcome of leaving a "99:99" time box: the text the box shows now and
// whether it may be left (a refused box shows "00:00" and keeps the focus).
struct TimeEntry {
    bool accepted = false;
    QString text;
};
// ":" alone (nothing typed) becomes "00:00"; an hour 0..23 and a minute 0..59
// (blanks ignored, an empty part 0) are accepted zero-padded; anything else is
// refused as "00:00".
TimeEntry checkTimeEntry(const QString& text);

// The numbers "00" .. "count-1", two digits.
QStringList twoDigitNumbers(int count);

struct Segment {
    qint64 recno = 0;
    QString number; // `编号`
    QString start; // `开始时间`
    QString end; // `结束时间`
    QString note; // `说明`
};
// Segments "00" (no passage) and "31" (all day) cannot be edited.
bool isFixedSegment(const QString& number);
// The door's 32 segment rows from record 32n + 1, in record order.
QList<Segment> doorSegments(int door);
// Stores a segment's times and description in its row. False when refused.
bool storeSegment(const Segment& segment, rt::EngineError* error = nullptr);
// "HH:MM-HH:MM" of the door's segment whose `编号` equals `number` exactly,
// searched inside the door's block only; empty when the block has no such row.
QString segmentSpan(int door, const QString& number);

struct Zone {
    qint64 recno = 0;
    QString number;
    QString segments[4]; // `第一组` .. `第四组`
    QString note;
};
// The four segment fields of a zone row, in order.
const QStringList& zoneSegmentFields();
// The door's 64 zone rows from record 64n + 1, in record order.
QList<Zone> doorZones(int door);
// Stores one field of a zone row at once. False when refused.
bool storeZoneField(qint64 recno, const QString& field, const QString& value, rt::EngineError* error = nullptr);

} // namespace devices
