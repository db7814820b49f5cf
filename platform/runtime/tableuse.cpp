/*
 * Keeps a per-process tally of table holders under lower-cased names, either several shared ones
 * or one exclusive, claimed on construction and given back on destruction.
 */
#include "platform/runtime/database.h"

#include <QHash>

namespace rt {

namespace {

struct Use {
    int shared = 0;
    bool exclusive = false;
};

QHash<QString, Use>& uses()
{
    static QHash<QString, Use> u;
    return u;
}

} // namespace

TableUse::TableUse(const QString& table, bool exclusive)
    : m_table(table.toLower())
    , m_exclusive(exclusive)
{
    Use& u = uses()[m_table];
    if (u.exclusive || (exclusive && u.shared > 0)) {
        m_ok = false;
        return;
    }
    if (exclusive)
        u.exclusive = true;
    else
        ++u.shared;
    m_ok = true;
}

TableUse::~TableUse()
{
    // A refused claim changed nothing in the tally, so giving it back would take away another
    // holder's.
    if (!m_ok)
        return;
    Use& u = uses()[m_table];
    if (m_exclusive)
        u.exclusive = false;
    else
        --u.shared;
}

bool TableUse::inUse(const QString& table)
{
    const auto it = uses().constFind(table.toLower());
    return it != uses().constEnd() && (it->exclusive || it->shared > 0);
}

} // namespace rt
