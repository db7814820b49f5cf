#pragma once

#include "platform/com/control.h"

#include <QLibrary>
#include <QObject>

#include <functional>
#include <memory>

namespace com {

// One in-process server library, loaded by its path, and its four entry points.
class Server {
public:
    explicit Server(const QString& path);
    ~Server();
    // Loads the library and resolves its entry points; false with a reason otherwise.
    bool load(QString* error = nullptr);
    QString path() const { return m_library.fileName(); }
    HRESULT registerServer();
    HRESULT unregisterServer();
    HRESULT canUnloadNow();
    // The class factory for clsid (caller releases it), or the server's error code.
    HRESULT getClassObject(const Guid& clsid, ClassFactory** factory);
    void unload();

private:
    QLibrary m_library;
    DllGetClassObjectFn m_getClassObject = nullptr;
    DllCanUnloadNowFn m_canUnloadNow = nullptr;
    DllRegisterServerFn m_register = nullptr;
    DllUnregisterServerFn m_unregister = nullptr;
};

// The class identifier registered for a ProgID; null when it is not registered.
Guid classFromProgId(const QString& progId);

// Creates an object by its ProgID through the class factory of the server the
// registry names, as a container does. Throws ComError (REGDB_E_CLASSNOTREG,
// CO_E_DLLNOTFOUND, the factory's code) when that fails.
std::unique_ptr<QObject> createObject(const QString& progId);

// Asks every server loaded by createObject whether it can be unloaded and unloads those that can.
void freeUnusedLibraries();

// Makes the registry name the server library at `path` for `progId`: unless it
// already names that very file, the library registers itself (DllRegisterServer).
// S_OK when the class is registered to it; the server's code, or
// CO_E_DLLNOTFOUND when the library cannot be loaded, otherwise.
HRESULT registerServerFor(const QString& progId, const QString& path);

// Runs a handler whenever an object raises an event (a signal without
// arguments), the way a container's event sink is called. The sink is a child
// of the source, so it never outlives it.
class EventSink : public QObject {
    Q_OBJECT
public:
    EventSink(QObject* source, const char* event, std::function<void()> handler);
    bool isConnected() const { return m_connected; }

public Q_SLOTS:
    void fire();

private:
    std::function<void()> m_handler;
    bool m_connected = false;
};

} // namespace com
