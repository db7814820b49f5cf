/*
 * Turns a ProgID into a live object: the class registry gives the class identifier and the library
 * path, the library gives a class factory, and the factory makes the object. Servers loaded this
 * way stay in a process-wide table until freeUnusedLibraries finds them willing to go.
 * registerServerFor works with a Server of its own, outside that table. A Server needs a
 * successful load before its entry points can be reached; EventSink stands apart and ties a
 * handler to a signal found by name.
 */
#include "platform/com/host.h"

#include "platform/com/registry.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>

namespace com {

Server::Server(const QString& path)
    : m_library(path)
{
}

// QLibrary does not unload on destruction, so a Server that goes without unload() leaves its
// library in memory.
Server::~Server() = default;

bool Server::load(QString* error)
{
    if (!m_library.isLoaded() && !m_library.load()) {
        if (error)
            *error = m_library.errorString();
        return false;
    }
    m_getClassObject = reinterpret_cast<DllGetClassObjectFn>(m_library.resolve("DllGetClassObject"));
    m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(m_library.resolve("DllCanUnloadNow"));
    m_register = reinterpret_cast<DllRegisterServerFn>(m_library.resolve("DllRegisterServer"));
    m_unregister = reinterpret_cast<DllUnregisterServerFn>(m_library.resolve("DllUnregisterServer"));
    // Creating objects and unloading need these two; the registration pair may be absent, and
    // registerServer and unregisterServer then answer CO_E_ERRORINDLL.
    if (!m_getClassObject || !m_canUnloadNow) {
        if (error)
            *error = QStringLiteral("%1 is not an in-process server").arg(m_library.fileName());
        return false;
    }
    return true;
}

HRESULT Server::registerServer()
{
    return m_register ? m_register() : CO_E_ERRORINDLL;
}

HRESULT Server::unregisterServer()
{
    return m_unregister ? m_unregister() : CO_E_ERRORINDLL;
}

HRESULT Server::canUnloadNow()
{
    // Without the entry point the answer is S_FALSE, so freeUnusedLibraries keeps a server whose
    // library could not be loaded.
    return m_canUnloadNow ? m_canUnloadNow() : S_FALSE;
}

HRESULT Server::getClassObject(const Guid& clsid, ClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!m_getClassObject)
        return CO_E_ERRORINDLL;
    void* out = nullptr;
    const HRESULT code = m_getClassObject(clsid, IID_IClassFactory, &out);
    // The cast back from void* adjusts nothing, so the server must have stored a ClassFactory
    // pointer there.
    if (succeeded(code))
        *factory = static_cast<ClassFactory*>(out);
    return code;
}

void Server::unload()
{
    m_getClassObject = nullptr;
    m_canUnloadNow = nullptr;
    m_register = nullptr;
    m_unregister = nullptr;
    if (m_library.isLoaded())
        m_library.unload();
}

namespace {

const QString kSource = QStringLiteral("COM");

// The servers createObject has loaded, by path, as the platform keeps them.
QHash<QString, Server*>& loadedServers()
{
    static QHash<QString, Server*> servers;
    return servers;
}

} // namespace

Guid classFromProgId(const QString& progId)
{
    const Registry reg = Registry::load();
    return Guid::fromString(reg.value(progId + QStringLiteral("/CLSID")));
}

std::unique_ptr<QObject> createObject(const QString& progId)
{
    const Registry reg = Registry::load();
    const Guid clsid = Guid::fromString(reg.value(progId + QStringLiteral("/CLSID")));
    const QString path = reg.value(QStringLiteral("CLSID/") + guidText(clsid) + QStringLiteral("/InprocServer32"));
    if (clsid.isNull() || path.isEmpty())
        throw ComError(REGDB_E_CLASSNOTREG, kSource, QStringLiteral("Class not registered: %1").arg(progId));

    // A new path inserts a null entry, which the reference then fills. The entry stays even if the
    // load below fails, and the next call tries that same Server again.
    Server*& server = loadedServers()[path];
    if (!server)
        server = new Server(path);
    QString why;
    if (!server->load(&why))
        throw ComError(CO_E_DLLNOTFOUND, kSource, why);

    ClassFactory* factory = nullptr;
    HRESULT code = server->getClassObject(clsid, &factory);
    if (!succeeded(code))
        throw ComError(code, kSource, QStringLiteral("No class factory for %1").arg(progId));
    QObject* object = nullptr;
    code = factory->createInstance(nullptr, &object);
    // Released before the result is judged, so the factory is let go on the failure path as well.
    factory->release();
    if (!succeeded(code) || !object)
        throw ComError(succeeded(code) ? E_FAIL : code, kSource, QStringLiteral("Cannot create %1").arg(progId));
    return std::unique_ptr<QObject>(object);
}

void freeUnusedLibraries()
{
    auto& servers = loadedServers();
    for (auto it = servers.begin(); it != servers.end();) {
        if (it.value()->canUnloadNow() == S_OK) {
            it.value()->unload();
            delete it.value();
            it = servers.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT registerServerFor(const QString& progId, const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a missing file; without this test a missing `path` would
    // match a registry entry whose file is missing too.
    if (wanted.isEmpty())
        return CO_E_DLLNOTFOUND;
    const Registry reg = Registry::load();
    const Guid clsid = Guid::fromString(reg.value(progId + QStringLiteral("/CLSID")));
    const QString named = reg.value(QStringLiteral("CLSID/") + guidText(clsid) + QStringLiteral("/InprocServer32"));
    if (!clsid.isNull() && QFileInfo(named).canonicalFilePath() == wanted)
        return S_OK;
    Server server(wanted);
    if (!server.load())
        return CO_E_DLLNOTFOUND;
    const HRESULT code = server.registerServer();
    if (!succeeded(code))
        return code;
    // A library that registers another class under the name is not the one asked for.
    return classFromProgId(progId).isNull() ? REGDB_E_CLASSNOTREG : S_OK;
}

EventSink::EventSink(QObject* source, const char* event, std::function<void()> handler)
    : QObject(source)
    , m_handler(std::move(handler))
{
    const QMetaObject* meta = source->metaObject();
    const int signal = meta->indexOfSignal(
        QMetaObject::normalizedSignature(QByteArray(QByteArray(event) + "()").constData()).constData());
    const int slot = metaObject()->indexOfSlot("fire()");
    // Direct connection: the handler runs inside the emit, in the emitting thread. A name that
    // matches no signal without arguments leaves isConnected() false.
    if (signal >= 0)
        m_connected = QMetaObject::connect(source, signal, this, slot, Qt::DirectConnection);
}

void EventSink::fire()
{
    if (m_handler)
        m_handler();
}

} // namespace com
