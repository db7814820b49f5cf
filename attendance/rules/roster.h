#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace attendance::rules {

// Progress of a long job: reset(total) once, then update(done) after each step.
struct Progress {
    std::function<void(int total)> reset;
    std::function<void(int done)> update;
};

// The weekday character of a date: "日" for Sunday, "一" … "六" for Monday to Saturday.
QString weekdayChar(const QDate& date);

// The stored form of a date and of a date and time in the roster tables.
QString dateText(const QDate& date);
QDate dateOf(const QVariant& stored);

// The shift code as its fields hold it: cut and blank-padded to its full width.
QString shiftCode(const QString& code);

// The days of the live roster: the first row's date and the day after the last
// row's date, in the order of the person tag; invalid dates when the roster is empty.
struct RosterSpan {
    QDate start;
    QDate end;
};
RosterSpan rosterSpan();

struct RefillResult {
    bool ok = false;
    int persons = 0; // persons given rows
    int rowsAdded = 0;
    bool periodWritten = false;
    QString error;
};

// Lays the roster out afresh for the days from `start` to the day before `end`:
// every row is marked deleted, then each person whose shift is not empty, in
// ascending person number, gets one row per day in date order. All or nothing.
// Afterwards the attendance period is written ("無" when `end` is not after `start`).
RefillResult refillRoster(const QDate& start, const QDate& end, const Progress& progress = {});

// The attendance period text for a roster from `start` to the day before `end`.
QString periodValue(const QDate& start, const QDate& end);

// One day of a roster table: the live roster `yplanwork` or the template `unityplan`.
struct RosterDay {
    qint64 recno = 0;
    QDate date; // 日期
    QString weekday; // 星期
    QString shift; // 新班别 of the roster, 班别 of the template, as stored
    bool holidayWork = false; // 节假上班
};
// The person's live roster days in stored order; empty for a person without any.
QList<RosterDay> rosterDaysOf(const QString& personId);

// Writes the holiday-work flag of one roster row (by record number); false when not written.
bool setHolidayWork(qint64 recno, bool works);

} // namespace attendance::rules
