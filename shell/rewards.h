#pragma once

#include "platform/runtime/database.h"
#include "shell/personnel.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace shell {

// The kinds of reward and penalty, in the order the screen offers them.
const QStringList& rewardKinds();

// Declares the register `ygjc`: one row per reward or penalty of a person.
void declareRewardsTable();

struct RewardRow {
    qint64 recno = 0; // 0 for a row not yet stored
    QString userId;   // 用户编号
    QString jobNumber; // 用户工号, copied from the person when chosen
    QString name;     // 用户姓名, copied likewise
    QDate date;       // 赏罚日期
    QString kind;     // 赏罚类型
    QString reason;   // 赏罚原因
    bool changed = false;
};

// The register as the screen edits it: every change is held here until
// commit() stores them all in one transaction, or revert() drops them.
class RewardRegister {
public:
    // Reads the stored rows in stored order; pending changes are dropped.
    bool load(rt::EngineError* error = nullptr);
    const QList<RewardRow>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    bool dirty() const;

    // Appends an empty row; its index.
    int addRow();
    // Removes the row at once; the row to make current afterwards (the one
    // before it, or the first remaining), -1 when none is left.
    int removeRow(int index);
    // Sets the person and copies job number and name from `customer`; an empty
    // or unknown number empties both copies.
    void setPerson(int index, const QString& userId);
    void setDate(int index, const QDate& date);
    // False (nothing changed) for a text that is not one of the kinds; empty clears.
    bool setKind(int index, const QString& kind);
    void setReason(int index, const QString& reason);

    // Stores every pending change (deletions, changes, additions) in one
    // transaction; on failure nothing is stored and the changes stay pending.
    bool commit(rt::EngineError* error = nullptr);
    // Drops every pending change and rereads the table.
    bool revert(rt::EngineError* error = nullptr) { return load(error); }

    // Every person to choose from, ordered by 用户编号.
    static QList<PersonChoice> persons() { return personChoices(); }

private:
    QList<RewardRow> m_rows;
    QList<qint64> m_deleted;
};

// The columns of the register's result set `temptable`, named by their headings.
const QStringList& rewardResultColumns();
// Runs the result set over the stored rows (edits not yet committed are not in
// it), in stored order, with an extra condition on its columns (written by our
// own code, with ? for `binds`); dates read year/month/day with "/". The query
// is active on success.
bool rewardResultSet(QSqlQuery* query, const QString& where = QString(), const QVariantList& binds = {});
// The rows of that result set, each with the values of rewardResultColumns();
// false (rows left empty) when it cannot be run.
bool rewardResultRows(QList<QVariantList>* rows, const QString& where = QString(), const QVariantList& binds = {});

} // namespace shell
