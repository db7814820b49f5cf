#pragma once

// Leave, overtime, trip and outing registrations (`dengji`).

#include "platform/runtime/database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace attendance::rules {

// The length of a registration: whole days, then hours, then minutes.
struct RegistrationLength {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    bool operator==(const RegistrationLength&) const = default;
};

// The length from start to end; all zero when the end is not later than the start.
RegistrationLength registrationLength(const QDateTime& start, const QDateTime& end);

// The seven leave kinds, in the order the leave page offers them.
QStringList leaveKinds();
// The kinds a page (1 leave, 2 overtime, 3 trip, 4 outing) shows.
QStringList pageKinds(int page);
// The kind of a row added on the page.
QString newRowKind(int page);

// A person who has a shift, as the registration screen lists them.
struct ShiftPerson {
    QString id, name, sex, jobNumber, title, department, shift;
};

// The persons with a non-empty shift, in the order of `order` (0 用户编号,
// 1 用户工号, 2 部门编号, 3 班别), narrowed by an
// extra condition (ours, with ? for `binds`) when one is given.
QList<ShiftPerson> personsWithShift(int order, const QString& where = QString(), const QVariantList& binds = {});
// The names of every person, persons without a shift too, in person-number order.
QStringList approverNames();

struct Registration {
    qint64 recno = 0;
    QString userId, name, jobNumber, department, kind;
    QDateTime start, end;
    RegistrationLength length;
    QString approver, reason;
};

// The person's registrations that the page shows, in the order they were added.
QList<Registration> registrationsOf(const QString& userId, int page);
// Appends a registration of the person with the page's kind and an empty period; its record number.
qint64 addRegistration(const ShiftPerson& person, int page, rt::EngineError* error = nullptr);
// Stores a start or end (an invalid time empties it); the length is not touched.
bool setRegistrationTime(qint64 recno, bool end, const QDateTime& when, rt::EngineError* error = nullptr);
// Stores the kind, the approver or the reason.
bool setRegistrationKind(qint64 recno, const QString& kind, rt::EngineError* error = nullptr);
bool setRegistrationApprover(qint64 recno, const QString& name, rt::EngineError* error = nullptr);
bool setRegistrationReason(qint64 recno, const QString& reason, rt::EngineError* error = nullptr);
// Brings the days, hours and minutes up to date from the stored start and end;
// leaves them as they are while either is empty.
bool refreshRegistrationLength(qint64 recno, rt::EngineError* error = nullptr);
// Marks the registration deleted.
bool deleteRegistration(qint64 recno, rt::EngineError* error = nullptr);

} // namespace attendance::rules
