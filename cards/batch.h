#pragma once

// Batch registration: the door template of the registration screen's current
// order, its fold into one access-group string per controller, and the run
// that gives each chosen person a chosen card and registers it.

#include "cards/orders.h"
#include "cards/registration.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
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
// Sets whether the template door `door` is sent (`下发标记`); false (error filled) when refused.
bool setTemplateSent(const QString& door, bool sent, rt::EngineError* error = nullptr);
// Sets the group (`应用群组`) of the template door `door`; false (error filled) when refused.
bool setTemplateGroup(const QString& door, const QString& group, rt::EngineError* error = nullptr);
// One fold row per controller of `rows` (given by controller, then door), with
// the communication fields of that controller's last row.
QList<FoldRow> foldTemplate(const QList<TemplateRow>& rows);
// Replaces the content of `unitxafa` with `fold`.
bool storeFold(const QList<FoldRow>& fold, rt::EngineError* error = nullptr);
// Door lines as template rows, by controller, then door.
QList<TemplateRow> asTemplate(QList<DoorLine> lines);

// The PIN the batch dialogs send (MENJIN.INI [Defaults] BatchPin, protected; default "417305").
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

// The persons the batch dialog offers that also meet a search condition (SQL
// of our own code with ? for `binds`), in the same order.
QList<BatchPerson> availablePersons(const QString& sortField, const QString& where, const QVariantList& binds);
// The fields of the offered persons that a search may test.
QStringList availablePersonFields();

// How a registration run of the batch dialogs ended.
struct RunOutcome {
    int registered = 0; // orders whose card at least one controller accepted
    bool storeFailed = false; // a write was refused; it was reported and no completion is due
    bool nothingTicked = false; // the supplementary run had no door to write
};

// Gives the i-th person the i-th card (as many pairs as the shorter list has),
// each as a new order with the template's lines, and registers each on every
// controller of the lines stored. An order and its lines stand or fall together
// with the flags its controllers' answers set: when a write is refused, the
// controllers that took the card lose it again and the pair is reported by
// person and door. `pairStarted`/`pairDone` mark the pair being served.
RunOutcome runBatch(const QList<BatchPerson>& persons, const QList<BatchCard>& cards, const QDate& validity,
                    int baudRate, const QString& pin, const std::function<void(int)>& pairStarted = {},
                    const std::function<void(int)>& pairDone = {});

// Shared by the batch dialogs' runs.
// Sends the card to a fold row's controller: the library's result, 0 when it could not be opened.
int sendToController(const FoldRow& fold, const QString& groups, const CardEntry& entry, int baudRate);
// Takes the card off a fold row's controller: 1 when removed (or not listed), else the failure.
int removeFromController(const FoldRow& fold, const QString& cardNo, int baudRate);
// Appends an unregistered line of order `number` with the fields of a template row.
bool insertDoorLine(const QString& number, const TemplateRow& row, rt::EngineError* error);
// Beeps and shows that a controller failed ("與[n]號控制器通訊失敗﹗").
void controllerFailure(const QString& controller);
// Sets the order "註冊" and its person and card in use; false at the first refused write.
bool markRegistered(const QString& number, const QString& customer, const QString& cardNo, rt::EngineError* error);
// Reports a refused write of a run by person and doors; `withdrawn` when the
// controllers that had taken the card were set back.
void reportStoreFailure(const QString& customer, const QString& name, const QStringList& doors,
                        const rt::EngineError& error, bool withdrawn);

} // namespace cards
