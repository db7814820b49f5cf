#pragma once

#include "platform/runtime/database.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace shell {

// The `customer` field a person list is sorted by: 0 用户编号, 1 用户工号,
// 2 部门编号, 3 班别 (any other order: 用户编号).
QString personSortField(int order);

// The job-number rule: after trimming, only ASCII digits and letters; empty is allowed.
bool isValidJobNumber(const QString& jobNumber);

// The month of birth as two digits ("03"), or empty for an empty date.
QString birthMonth(const QDate& birthDate);

// Rewrites the copies of the person's name, job number, department name, job
// title and photograph path in every order of exactly that person, from the
// stored `customer` row; no other row changes. False (nothing written) when
// the person is missing or the write failed.
bool copyPersonToOrders(const QString& userId, rt::EngineError* error = nullptr);

// A person as the card desk's quick entry gives one.
struct NewPerson {
    QString userId; // 用户编号; empty lets the key default number it
    QString name; // 用户姓名, stored trimmed
    bool male = true; // 性别
    QString nativePlace; // 籍贯
    QDate birth; // 出生日期; invalid: none
    QString idCard; // 身份证号
    QString postcode; // 邮政编码
    QString phone; // 联络电话
    QString address; // 联络地址
    QString remarks; // 备注说明
    bool inUse = false; // 使用标记
    QByteArray photo; // 照片; empty: none
};
// Adds the person as one new row of `customer`: missing texts stored empty, no
// birth date or photo as null. False, nothing added, with the engine's error
// (a number that exists, an empty name) when refused.
bool addPerson(const NewPerson& person, rt::EngineError* error = nullptr);

// A person as the lists to choose from offer them.
struct PersonChoice {
    QString userId; // 用户编号
    QString jobNumber; // 用户工号
    QString name; // 用户姓名
};
// Every person, ordered by 用户编号, the fields as stored.
QList<PersonChoice> personChoices();

} // namespace shell
