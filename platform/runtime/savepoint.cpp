#include "platform/runtime/savepoint.h"

#include "platform/runtime/database.h"

namespace rt {

namespace {

QString nextName()
{
    static int counter = 0;
    return QStringLiteral("reasoned%1").arg(++counter);
}

} // namespace

ReasonedTransaction::ReasonedTransaction()
    : m_name(nextName())
{
    EngineError e;
    m_active = Database::exec(QStringLiteral("SAVEPOINT ") + m_name, {}, &e);
    if (!m_active)
        m_beginError = e.text;
}

ReasonedTransaction::~ReasonedTransaction()
{
    rollback();
}

bool ReasonedTransaction::commit(QString* why)
{
    if (!m_active) {
        if (why)
            *why = m_beginError.isEmpty() ? QStringLiteral("no transaction is open") : m_beginError;
        return false;
    }
    EngineError e;
    if (Database::exec(QStringLiteral("RELEASE ") + m_name, {}, &e)) {
        m_active = false;
        return true;
    }
    if (why)
        *why = e.text.isEmpty() ? QStringLiteral("the changes could not be written") : e.text;
    rollback();
    return false;
}

void ReasonedTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // After a failed write the engine may have ended the transaction itself:
    // then there is nothing left to take back, and these fail harmlessly.
    Database::exec(QStringLiteral("ROLLBACK TO ") + m_name);
    Database::exec(QStringLiteral("RELEASE ") + m_name);
}

} // namespace rt
