#pragma once

#include "platform/runtime/database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace shell {

// The job-number rule: after trimming, only ASCII digits and letters; empty is allowed.
bool isValidJobNumber(const QString& jobNumber);

// The month of birth as two digits ("03"), or empty for an empty date.
QString birthMonth(const QDate& birthDate);

// Rewrites the copies of the person's name, job number, department name, job
// title and photograph path in every order of exactly that person, from the
// stored `customer` row; no other row changes. False (nothing written) when
// the person is missing or the write failed.
bool copyPersonToOrders(const QString& userId, rt::EngineError* error = nullptr);

// A person as the lists to choose from offer them.
struct PersonChoice {
    QString userId; // 用户编号
    QString jobNumber; // 用户工号
    QString name; // 用户姓名
};
// Every person, ordered by 用户编号, the fields as stored.
QList<PersonChoice> personChoices();

} // namespace shell
