#pragma once

#include "platform/com/com.h"

#include <QObject>
#include <QSize>
#include <QVariantMap>

namespace com {

// What a control learns from its container.
class ClientSite {
public:
    virtual ~ClientSite() = default;
    // The ambient UserMode: false while the container's form is being designed.
    virtual bool ambientUserMode() const { return true; }
    // A persisted property changed; the container marks its document changed.
    virtual void onPropertyChanged(const QString& name) { Q_UNUSED(name); }
};

// Named values a control saves into and loads from its container's document.
class PropertyBag {
public:
    PropertyBag() = default;
    explicit PropertyBag(const QVariantMap& values)
        : m_values(values)
    {
    }
    // The stored value, or `fallback` when the bag holds none under that name.
    QVariant read(const QString& name, const QVariant& fallback) const { return m_values.value(name, fallback); }
    // Stores the value; a value equal to `fallback` is left out of the bag.
    void write(const QString& name, const QVariant& value, const QVariant& fallback)
    {
        if (value == fallback)
            m_values.remove(name);
        else
            m_values.insert(name, value);
    }
    bool contains(const QString& name) const { return m_values.contains(name); }
    bool isEmpty() const { return m_values.isEmpty(); }
    QVariantMap values() const { return m_values; }

private:
    QVariantMap m_values;
};

constexpr int twipsPerInch = 1440;

// The container's side of a control object: site, persistence and extent.
// Reached with qobject_cast<com::Control*>(object).
class Control {
public:
    virtual ~Control() = default;
    // The container's site (not owned); nullptr detaches the control.
    virtual void setClientSite(ClientSite* site) = 0;
    // Initialises a new instance (no saved properties).
    virtual void initNew() = 0;
    virtual void load(const PropertyBag& bag) = 0;
    // Writes the persisted properties; clearDirty resets the changed mark.
    virtual void save(PropertyBag& bag, bool clearDirty) = 0;
    virtual bool isDirty() const = 0;
    // The container asks for a size in twips; the control decides what it keeps.
    virtual void setExtent(const QSize& twips) = 0;
    virtual QSize extent() const = 0;
};

// The class factory a server hands out for one class.
class ClassFactory {
public:
    virtual unsigned long addRef() = 0;
    virtual unsigned long release() = 0;
    // Creates a new object; the caller owns it, and deleting it releases it.
    // An outer object (aggregation) is refused with CLASS_E_NOAGGREGATION.
    virtual HRESULT createInstance(QObject* outer, QObject** object) = 0;
    virtual HRESULT lockServer(bool lock) = 0;

protected:
    virtual ~ClassFactory() = default;
};

// The four entry points of an in-process server library.
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

} // namespace com

Q_DECLARE_INTERFACE(com::Control, "Varnel.Com.Control/1.0")
