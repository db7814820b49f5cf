#pragma once

// The swipe-picture comparison's logic: the person list in the chosen order,
// a person's swipes from `comeinfo`, and the pictures set side by side.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace monitor {

struct ComparisonPerson {
    QString person; // 用户编号
    QString name; // 用户姓名
    QString jobNumber; // 用户工号
    QString department; // 部门编号
    QString shift; // 班别
    QString photo; // 照片目录
};

// The fields the search dialog offers over each list.
QStringList personSearchFields();
QStringList swipeSearchFields();

// The persons of `customer` in the order of sort option `option` (1 用户编号,
// 2 用户工号, 3 部门编号, 4 班别; any other: 用户编号), then stored order,
// narrowed by `where` (an SQL condition of the search dialog, ? for `binds`).
QList<ComparisonPerson> comparisonPersons(int option, const QString& where = QString(), const QVariantList& binds = {});

struct PersonSwipe {
    QDateTime when; // 日期时间, whole minutes
    QString door; // 门编号
};
// A person's swipes of `comeinfo`, earliest first (the order of its tag
// YHBHRQSJ), narrowed by `where`; none for an empty person number.
QList<PersonSwipe> personSwipes(const QString& person, const QString& where = QString(), const QVariantList& binds = {});

} // namespace monitor
