/*
 * Wraps a group of changes in a savepoint: the constructor opens it, commit() releases it, and the
 * destructor rolls back whatever is still open.
 */
#include "platform/runtime/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rt {

namespace {

QString savepointName()
{
    // Names count up as sp1, sp2 and so on, so a savepoint opened inside another is never mistaken
    // for the outer one.
    static int counter = 0;
    return QStringLiteral("sp%1").arg(++counter);
}

} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
    , m_name(savepointName())
{
    QSqlQuery query(m_db);
    m_active = query.exec(QStringLiteral("SAVEPOINT ") + m_name);
    if (!m_active)
        m_beginError = mapSqlError(query.lastError()).text;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit(QString* why)
{
    if (!m_active) {
        if (why)
            *why = m_beginError.isEmpty() ? QStringLiteral("no transaction is open") : m_beginError;
        return false;
    }
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("RELEASE ") + m_name)) {
        if (why) {
            *why = mapSqlError(query.lastError()).text;
            if (why->isEmpty())
                *why = QStringLiteral("the changes could not be written");
        }
        // This also clears m_active, so the destructor does not roll back a second time.
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // After a failed write the engine may have ended the transaction itself:
    // then there is nothing left to take back, and these fail harmlessly.
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK TO ") + m_name);
    // ROLLBACK TO undoes the changes but leaves the savepoint itself open; RELEASE removes it.
    query.exec(QStringLiteral("RELEASE ") + m_name);
}

} // namespace rt
