#pragma once

#include "platform/runtime/database.h"

#include <QStringList>
#include <QVariantMap>

namespace shell::forms {

// The rows of one table in key order, with a current row and at most one new
// row waiting to be stored: what a record screen edits.
class RecordSet {
public:
    RecordSet(const QString& table, const QString& keyField);

    // Reads the keys again; the current row stays current when it still exists.
    void reload();
    int count() const { return m_keys.size(); }
    int index() const { return m_index; }
    bool go(int index);
    bool goKey(const QString& key);

    bool isNew() const { return m_new; }
    // The stored values of the current row; the new row's values while one waits.
    QVariantMap values() const { return m_values; }
    QVariant value(const QString& field) const { return m_values.value(field); }
    QString key() const { return m_new ? QString() : m_keys.value(m_index); }

    // A new row with the table's defaults (the key left to the database).
    void beginNew(const QVariantMap& values);
    void cancelNew();
    // Stores the current row with `values` (insert for the new row, else update)
    // and makes it current with its key. The caller runs the transaction.
    bool store(const QVariantMap& values, rt::EngineError* error);
    bool removeCurrent(rt::EngineError* error);

private:
    void load();
    QString m_table;
    QString m_keyField;
    QStringList m_keys;
    int m_index = -1;
    bool m_new = false;
    QVariantMap m_values;
};

} // namespace shell::forms
