#pragma once

// Supplementary registration: ticked doors of the site, each with a group, are
// written into existing orders and registered on their controllers together
// with the doors the orders already have registered there.

#include "cards/batch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace cards {

// An existing order as the supplementary dialog offers it.
struct SupplementOrder {
    QString customer;
    QString name;
    QString staffNo;
    QString title;
    QString department;
    QString cardNo;
    QDate validity;
    QString number; // `分配编号`
};

// Fills the template with every door in use, in door-number order: group "00", not ticked.
bool fillSupplementTemplate();
// Every order, whatever its state, in the order of `sortField` (by person number when unknown).
QList<SupplementOrder> supplementOrders(const QString& sortField);
// The orders that meet a search condition (SQL of our own code with ? for `binds`), in the same order.
QList<SupplementOrder> supplementOrders(const QString& sortField, const QString& where, const QVariantList& binds);
// The fields of the orders that a search may test.
QStringList supplementOrderFields();
// The order item: the fields at their stored widths, validity as YYYYMMDD, one blank between.
QString supplementItem(const SupplementOrder& o);

// Writes the ticked template doors into each order and registers them with the
// order's registered doors of the same controllers. Nothing is written when no
// door is ticked or no order is given. An order's lines stand or fall together
// with the flags its controllers' answers set: when a write is refused, the
// controllers that took the card are set back to the doors the tables show and
// the order is reported by person and door.
RunOutcome runSupplement(const QList<SupplementOrder>& orders, int baudRate, const QString& pin,
    const std::function<void(int)>& orderStarted = {}, const std::function<void(int)>& orderDone = {});

} // namespace cards
