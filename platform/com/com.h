#pragma once

#include <QString>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <exception>

// The small part of COM that an in-process control and its host need on this
// platform: result codes, Booleans, errors as exceptions, identifiers and the
// object and lock counts of a server library.
namespace com {

using HRESULT = std::int32_t;
using Guid = QUuid;

// COM Booleans: True is -1, False is 0.
using VariantBool = short;
constexpr VariantBool VariantTrue = -1;
constexpr VariantBool VariantFalse = 0;
constexpr VariantBool toVariantBool(bool value)
{
    return value ? VariantTrue : VariantFalse;
}

constexpr HRESULT hr(std::uint32_t value)
{
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
constexpr HRESULT E_POINTER = hr(0x80004003);
constexpr HRESULT E_FAIL = hr(0x80004005);
constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = hr(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = hr(0x80040201);
constexpr HRESULT CO_E_DLLNOTFOUND = hr(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);
constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = hr(0x8001010A);

constexpr bool succeeded(HRESULT code)
{
    return code >= 0;
}

// Errors in the control facility carry the run-time error number in their low word.
constexpr HRESULT controlError(int number)
{
    return hr(0x800A0000u | std::uint32_t(number & 0xFFFF));
}
// Errors a server defines for itself (the interface facility).
constexpr HRESULT interfaceError(int code)
{
    return hr(0x80040000u + std::uint32_t(code));
}

constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = controlError(5);
constexpr HRESULT CTL_E_OVERFLOW = controlError(6);
constexpr HRESULT CTL_E_TYPEMISMATCH = controlError(13);
constexpr HRESULT CTL_E_SETNOTSUPPORTEDATRUNTIME = controlError(382);
constexpr HRESULT CTL_E_SETNOTPERMITTED = controlError(387);

// Standard identifiers of the two interfaces every server knows.
inline const Guid IID_IUnknown { 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
inline const Guid IID_IClassFactory { 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
inline const Guid IID_IDispatch { 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
// The automation marshaller named for dispatch interfaces in the registry.
inline const Guid PSOAInterface { 0x00020424, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

// Text of a GUID as the registry writes it: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
QString guidText(const Guid& id);

// A COM error as it reaches the host: the HRESULT, the source and the description.
class ComError : public std::exception {
public:
    ComError(HRESULT code, const QString& source, const QString& description);
    HRESULT code() const { return m_code; }
    // The error number an automation host shows: the run-time error number for the
    // control facility (387), the HRESULT itself otherwise.
    qint64 number() const;
    QString source() const { return m_source; }
    QString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HRESULT m_code;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};

// The standard description of a control-facility error (for 5, 6, 13, 382, 387 and the like).
QString standardDescription(HRESULT code);

// Objects alive and locks held in one server library; DllCanUnloadNow answers from them.
class ModuleCounts {
public:
    void objectCreated() { ++m_objects; }
    void objectDestroyed() { --m_objects; }
    void lock(bool on) { on ? ++m_locks : --m_locks; }
    int objects() const { return m_objects; }
    int locks() const { return m_locks; }
    // S_OK when no object and no lock remains, S_FALSE otherwise.
    HRESULT canUnloadNow() const { return m_objects == 0 && m_locks == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<int> m_objects { 0 };
    std::atomic<int> m_locks { 0 };
};

} // namespace com
