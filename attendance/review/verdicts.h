#pragma once

#include <QString>
#include <QStringList>

// The verdict words of the expected punches: written by the review, listed by
// the review screen's verdict box, added up by the summary and the reports.
// One vocabulary for every reader, so the words live here only.
namespace attendance::verdict {

inline const QString Normal = QStringLiteral("正常");
inline const QString Late = QStringLiteral("遲到");
inline const QString Early = QStringLiteral("早退");
inline const QString Absent = QStringLiteral("曠職");
inline const QString Holiday = QStringLiteral("休假");
inline const QString Overtime = QStringLiteral("加班");
inline const QString RestOvertime = QStringLiteral("休加");
inline const QString LegalOvertime = QStringLiteral("法加");
inline const QString NoOvertime = QStringLiteral("未加");
inline const QString LateAndEarly = QStringLiteral("遲早");

// Registration kinds of `dengji` that are not leave of a segment.
inline const QString Trip = QStringLiteral("出差");
inline const QString Outing = QStringLiteral("外出");

// The leave kinds of the leave page.
inline const QStringList LeaveKinds = {
    QStringLiteral("病假"), QStringLiteral("事假"), QStringLiteral("輪休"), QStringLiteral("公傷"),
    QStringLiteral("婚假"), QStringLiteral("產假"), QStringLiteral("喪假"),
};

// The values a verdict may take by hand, in the order the review screen lists them.
inline const QStringList Choices = {
    QString(), Normal, Late, Early, Absent, Holiday, Overtime, RestOvertime, LegalOvertime, NoOvertime,
    Trip, Outing, LeaveKinds[0], LeaveKinds[1], LeaveKinds[2], LeaveKinds[3], LeaveKinds[4], LeaveKinds[5],
    LeaveKinds[6], LateAndEarly,
};

} // namespace attendance::verdict
