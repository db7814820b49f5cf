#pragma once

#include "platform/runtime/database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A door's user groups: for each weekday and each of the eight door holiday
// types the time zone that governs the group's cards, and the authorised-user
// list of a door. Every search stays inside the door's blocks of `usegroup`,
// `timequ` and `timeduan`, found by their record positions.
namespace devices {

// The fifteen zone fields of a `usegroup` row, weekdays then holiday types,
// in the order of the page and of the download.
const QStringList& groupZoneFields();
// The zone numbers a group row may name: "00" to "63".
const QStringList& zoneNumbers();

// The record of group `group` (0 to 15) of door `door` (4 digits), searched
// in the door's block of 16; 0 when the block has no such row.
qint64 groupRecord(const QString& door, int group);
// The fifteen zone fields of the `usegroup` row at `record`; empty when absent.
QStringList groupZones(qint64 record);
// Stores `zone` in zone field `field` (0 to 14) of the `usegroup` row at
// `record`, and nothing else. False (error filled) when refused.
bool storeGroupZone(qint64 record, int field, const QString& zone, rt::EngineError* error = nullptr);

// The hours of a door's time zones, read once from its zone and segment blocks.
class ZoneSummaries {
public:
    explicit ZoneSummaries(const QString& door);
    // The four segments of zone `zone` as "HH:MM-HH:MM", joined by two blanks;
    // a segment the door's block lacks shows as "??:??-??:??". `found` is false
    // (and the text empty) when the door has no zone `zone`.
    QString summary(const QString& zone, bool* found = nullptr) const;

private:
    QHash<QString, QStringList> m_zones; // 编号 -> four segment numbers
    QHash<QString, QString> m_segments; // 编号 -> "start-end"
};

// Declares the view `shouquan` (one row per card and door at which the card is
// registered) and the fields of `orders` and `order_line_items` it reads.
void declareAuthorisedView();
// The fields of `shouquan` the authorised-user list shows, in column order, and their headers.
const QStringList& authorisedFields();
const QStringList& authorisedHeaders();
// A date of the list as "YYYY/MM/DD"; empty for an empty date.
QString listDate(const QVariant& value);

// One row of `shouquan` as the authorised-user list shows it: its door and the
// cells of authorisedFields(), the date as listDate gives it.
struct AuthorisedRow {
    QString door;
    QStringList cells;
};
// Every row of `shouquan` in the view's order; empty when it cannot be read.
QList<AuthorisedRow> authorisedRows();

} // namespace devices
