#pragma once

#include <QMap>
#include <QString>

namespace com {

// Where the class registry lives: the file named by VARNEL_COM_REGISTRY, else
// com-registry.json in the user's configuration folder ($XDG_CONFIG_HOME/varnel).
QString registryPath();

// The class registry: keys (paths such as "CLSID/{...}/InprocServer32") holding
// named text values, the unnamed value under "". Servers write their keys when
// they register and remove them when they unregister.
class Registry {
public:
    // Reads the registry file; a missing file is an empty registry. ok is false
    // when the file exists but cannot be read or parsed.
    static Registry load(bool* ok = nullptr);
    // Writes the whole registry atomically; an empty registry removes the file.
    // False when the file could not be written (nothing is half-written).
    bool save() const;

    bool hasKey(const QString& key) const { return m_keys.contains(key); }
    QString value(const QString& key, const QString& name = QString()) const;
    void setValue(const QString& key, const QString& name, const QString& value);
    void setDefault(const QString& key, const QString& value) { setValue(key, QString(), value); }
    // Removes the key and every key below it.
    void removeTree(const QString& key);
    QStringList keys() const { return m_keys.keys(); }
    bool isEmpty() const { return m_keys.isEmpty(); }

private:
    QMap<QString, QMap<QString, QString>> m_keys;
};

} // namespace com
