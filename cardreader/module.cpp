// The in-process server: the class factory of Ostrel, its registration in the
// class registry and the four exported entry points.
#include "cardreader/ostrel.h"
#include "cardreader/ostrelids.h"

#include "platform/com/registry.h"

#include <QFileInfo>

#include <dlfcn.h>

// C linkage keeps the plain function name, and default visibility keeps it exported even when the
// library hides its symbols, so a loader can find the entry points by name.
#define OSTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace com;

// Shared by the factory, which counts objects and locks here, and DllCanUnloadNow(), which answers
// from it. modulePath() also uses its address.
ModuleCounts g_counts;

// Misc status of the class: recompose on resize, can't link inside, inside-out,
// activate when visible, set client site first.
constexpr unsigned kMiscStatus = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;

// One static instance serves all callers. The reference count is kept for the interface's sake and
// frees nothing when it reaches 0.
class OstrelFactory : public ClassFactory {
public:
    unsigned long addRef() override { return ++m_refs; }
    unsigned long release() override { return --m_refs; } // static object: never freed
    HRESULT createInstance(QObject* outer, QObject** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The out pointer has been cleared by now, so a refused call leaves null and not a stale
        // pointer.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* control = new ostrel::Ostrel;
        g_counts.objectCreated();
        // Pairs with objectCreated() above: the count drops when the control is destroyed, whoever
        // deletes it.
        QObject::connect(control, &QObject::destroyed, [] { g_counts.objectDestroyed(); });
        *object = control;
        return S_OK;
    }
    HRESULT lockServer(bool lock) override
    {
        g_counts.lock(lock);
        return S_OK;
    }

private:
    std::atomic<unsigned long> m_refs { 0 };
};

OstrelFactory g_factory;

// dladdr() finds the loaded file that contains g_counts, which is this library and not the program
// that loaded it. Empty when the lookup fails.
QString modulePath()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&g_counts), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString classKey()
{
    return QStringLiteral("CLSID/") + guidText(ostrel::CLSID_Ostrel);
}

QString typeLibKey()
{
    return QStringLiteral("TypeLib/") + guidText(ostrel::LIBID_OstrelP);
}

QString interfaceKey(const Guid& iid)
{
    return QStringLiteral("Interface/") + guidText(iid);
}

// Used by both registering and unregistering, so a key added to DllRegisterServer() outside these
// five trees needs a line here too. The caller has to save.
void removeEntries(Registry& reg)
{
    reg.removeTree(classKey());
    reg.removeTree(ostrel::kProgId);
    reg.removeTree(typeLibKey());
    reg.removeTree(interfaceKey(ostrel::IID__Ostrel));
    reg.removeTree(interfaceKey(ostrel::DIID___Ostrel));
}

} // namespace

OSTREL_EXPORT HRESULT DllRegisterServer()
{
    const QString path = modulePath();
    bool ok = false;
    Registry reg = Registry::load(&ok);
    // Tested before anything is removed, so a failure here leaves the existing entries alone.
    if (path.isEmpty() || !ok)
        return SELFREG_E_CLASS;
    // Starting from nothing keeps values of an earlier registration from surviving beside the new
    // ones.
    removeEntries(reg);

    const QString cls = classKey();
    const QString libid = guidText(ostrel::LIBID_OstrelP);
    reg.setDefault(cls, QStringLiteral("Ostrel Control"));
    reg.setDefault(cls + QStringLiteral("/InprocServer32"), path);
    reg.setValue(
        cls + QStringLiteral("/InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
    // An empty default value: it is the key's presence that marks the class as a control.
    reg.setDefault(cls + QStringLiteral("/Control"), QString());
    reg.setDefault(cls + QStringLiteral("/ToolboxBitmap32"), path + QStringLiteral(", 30000"));
    reg.setDefault(cls + QStringLiteral("/MiscStatus"), QStringLiteral("0"));
    // The flags apply to aspect 1, the content view; the 0 above is the default for the others.
    // The sum is stored in decimal, 131473.
    reg.setDefault(cls + QStringLiteral("/MiscStatus/1"), QString::number(kMiscStatus));
    reg.setDefault(cls + QStringLiteral("/ProgID"), ostrel::kProgId);
    reg.setDefault(cls + QStringLiteral("/TypeLib"), libid);
    reg.setDefault(cls + QStringLiteral("/Version"), QStringLiteral("1.0"));
    reg.setDefault(ostrel::kProgId, QStringLiteral("Ostrel Control"));
    reg.setDefault(ostrel::kProgId + QStringLiteral("/CLSID"), guidText(ostrel::CLSID_Ostrel));

    const QString lib = typeLibKey() + QStringLiteral("/1.0");
    reg.setDefault(lib, QStringLiteral("OstrelP"));
    reg.setDefault(lib + QStringLiteral("/0/win32"), path);
    reg.setDefault(lib + QStringLiteral("/FLAGS"), QStringLiteral("0"));
    reg.setDefault(lib + QStringLiteral("/HELPDIR"), QFileInfo(path).absolutePath());

    const std::pair<Guid, QString> interfaces[]
        = { { ostrel::IID__Ostrel, QStringLiteral("_Ostrel") }, { ostrel::DIID___Ostrel, QStringLiteral("__Ostrel") } };
    for (const auto& [iid, name] : interfaces) {
        const QString key = interfaceKey(iid);
        reg.setDefault(key, name);
        // The Automation marshaler takes the interface's layout from the type library, so the
        // TypeLib and Version values below are needed with it.
        reg.setDefault(key + QStringLiteral("/ProxyStubClsid32"), guidText(PSOAInterface));
        reg.setDefault(key + QStringLiteral("/TypeLib"), libid);
        reg.setValue(key + QStringLiteral("/TypeLib"), QStringLiteral("Version"), QStringLiteral("1.0"));
    }
    return reg.save() ? S_OK : SELFREG_E_CLASS;
}

OSTREL_EXPORT HRESULT DllUnregisterServer()
{
    bool ok = false;
    Registry reg = Registry::load(&ok);
    if (!ok)
        return SELFREG_E_CLASS;
    removeEntries(reg);
    return reg.save() ? S_OK : SELFREG_E_CLASS;
}

// Hands out the static factory for the one class served here. Only the class factory interface and
// IUnknown are accepted; `*out` is null after a refusal.
OSTREL_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != ostrel::CLSID_Ostrel)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (iid != IID_IClassFactory && iid != IID_IUnknown)
        return E_NOINTERFACE;
    // This reference belongs to the caller, who releases it.
    g_factory.addRef();
    *out = static_cast<ClassFactory*>(&g_factory);
    return S_OK;
}

OSTREL_EXPORT HRESULT DllCanUnloadNow()
{
    // References to the factory itself don't enter g_counts; a client that wants the library kept
    // without an object calls lockServer().
    return g_counts.canUnloadNow();
}
