#pragma once

// Batch registration: the door template of the registration screen's current
// order, its fold into one access-group string per controller, and the run
// that gives each chosen person a chosen card and registers it.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace cards {

// One row of the door template `unityord`.
struct TemplateRow {
    QString door;
    QString controller;
    QString group;
    QString zoneName;
    QString regString;
    int port = 0;
    QString type;
    QString mode;
    QString ip;
    bool sent = false; // `下发标记`
};

// One row of the controller fold `unitxafa`.
struct FoldRow {
    QString controller;
    QString groups; // 8 characters, "88" where the template has no door
    int port = 0;
    QString type;
    QString mode;
    QString ip;
    bool operator==(const FoldRow&) const = default;
};

// Replaces the template's content with `rows`; false when it could not be written.
bool fillTemplate(const QList<TemplateRow>& rows);
// The template's rows by controller, then door.
QList<TemplateRow> templateRows();
// One fold row per controller of `rows` (given by controller, then door), with
// the communication fields of that controller's last row.
QList<FoldRow> foldTemplate(const QList<TemplateRow>& rows);
// Replaces the content of `unitxafa` with `fold`.
bool storeFold(const QList<FoldRow>& fold);

// The PIN the batch dialogs send (MENJIN.INI [Defaults] BatchPin, default "417305").
QString batchCardPin();

struct BatchPerson {
    QString customer;
    QString name;
    QString staffNo;
    QString title;
    QString department;
};
struct BatchCard {
    QString seq;
    QString cardNo;
};

// The persons the batch dialog offers: no order at all and not in use.
QList<BatchPerson> availablePersons(const QString& sortField);
// The cards it offers: in no order, not in use, not lost, by sequence number.
QList<BatchCard> availableCards();

// Gives the i-th person the i-th card (as many pairs as the shorter list has),
// each as a new order with the template's lines, and registers each on every
// fold controller. `pairStarted`/`pairDone` mark the pair being served.
// Returns the number of pairs whose card at least one controller accepted.
int runBatch(const QList<BatchPerson>& persons, const QList<BatchCard>& cards, const QDate& validity, int baudRate,
             const QString& pin, const std::function<void(int)>& pairStarted = {},
             const std::function<void(int)>& pairDone = {});

} // namespace cards
