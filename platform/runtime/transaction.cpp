#include "platform/runtime/database.h"

#include <QSqlQuery>

namespace rt {

namespace {

QString savepointName()
{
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
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("RELEASE ") + m_name)) {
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
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK TO ") + m_name);
    query.exec(QStringLiteral("RELEASE ") + m_name);
    m_active = false;
}

} // namespace rt
