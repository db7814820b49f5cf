/*
 * Keeps the class registry as one JSON object whose members are the keys, with an object of text
 * values under each. A Registry is a copy in memory: load reads the whole file, setValue and
 * removeTree change that copy, and nothing reaches the disk until save writes it all back.
 */
#include "platform/com/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace com {

QString registryPath()
{
    const QString overridden = qEnvironmentVariable("VARNEL_COM_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/varnel/com-registry.json");
}

Registry Registry::load(bool* ok)
{
    Registry reg;
    if (ok)
        *ok = true;
    QFile file(registryPath());
    if (!file.exists())
        return reg;
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return reg;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    // A damaged file gives the same empty registry as a missing one; a caller that goes on to save
    // must check ok, or it replaces the file's contents.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (ok)
            *ok = false;
        return reg;
    }
    const QJsonObject root = doc.object();
    for (auto k = root.begin(); k != root.end(); ++k) {
        // Indexing creates the key even when its object holds no values, so hasKey still finds it.
        QMap<QString, QString>& values = reg.m_keys[k.key()];
        const QJsonObject obj = k.value().toObject();
        for (auto v = obj.begin(); v != obj.end(); ++v)
            values.insert(v.key(), v.value().toString());
    }
    return reg;
}

bool Registry::save() const
{
    const QString path = registryPath();
    if (m_keys.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    QJsonObject root;
    for (auto k = m_keys.begin(); k != m_keys.end(); ++k) {
        QJsonObject obj;
        for (auto v = k.value().begin(); v != k.value().end(); ++v)
            obj.insert(v.key(), v.value());
        root.insert(k.key(), obj);
    }
    // QSaveFile does not create folders. It writes beside the target and replaces it at commit, so
    // the early returns leave the old file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QString Registry::value(const QString& key, const QString& name) const
{
    return m_keys.value(key).value(name);
}

void Registry::setValue(const QString& key, const QString& name, const QString& value)
{
    m_keys[key].insert(name, value);
}

void Registry::removeTree(const QString& key)
{
    // The slash spares siblings: removing "CLSID/{A}" takes "CLSID/{A}/InprocServer32" but not
    // "CLSID/{A}B".
    const QString below = key + QLatin1Char('/');
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.key() == key || it.key().startsWith(below))
            it = m_keys.erase(it);
        else
            ++it;
    }
}

} // namespace com
