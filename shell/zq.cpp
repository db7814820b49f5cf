/*
 * Loads the controllers' library at run time and forwards calls to it through a table of function
 * pointers. The ZQ_FUNCTIONS list is expanded three times, into the pointers, the lookups by name
 * and the global Zq functions, so the three cannot drift apart. bindZq() fills the shared table
 * and releaseZq() empties it. Outside that span the Zq functions can still be called and return
 * their failure value without reaching the library.
 */
#include "shell/zq.h"

#include "platform/runtime/progfolder.h"

#include <QLibrary>
#include <memory>

// The list of bound functions: name, result, parameters, argument names, failure value.
#define ZQ_FUNCTIONS(X)                                                                                              \
    X(OpenCommPort, int32_t, (const char* a, int32_t b), (a, b), 0)                                                  \
    X(SetNetPWD, int32_t, (const char* a), (a), 0)                                                                   \
    X(AutoBIG5ToGB, int32_t, (const char* a, char* b), (a, b), 0)                                                    \
    X(SetAutoBIG5ToGB, int32_t, (int32_t a), (a), 0)                                                                 \
    X(OpenDoor, int32_t, (const char* a, int32_t b), (a, b), 0)                                                      \
    X(ClearAlarm, int32_t, (const char* a), (a), 0)                                                                  \
    X(DevReset, int32_t, (const char* a), (a), 0)                                                                    \
    X(ReadDevAbout, int32_t, (const char* a, char* b), (a, b), 0)                                                    \
    X(ReadTime, int32_t, (const char* a, char* b), (a, b), 0)                                                        \
    X(WriteTime, int32_t, (const char* a, const char* b), (a, b), 0)                                                 \
    X(WriteSetting, int32_t, (const char* a, int32_t b, const char* c), (a, b, c), 0)                               \
    X(ReadSetting, int32_t, (const char* a, int32_t b, char* c), (a, b, c), 0)                                       \
    X(SetShowTitle, int32_t, (const char* a, const char* b), (a, b), 0)                                              \
    X(SetShowMessage, int32_t, (const char* a, const char* b, const char* c, int32_t d, int32_t e), (a, b, c, d, e), 0) \
    X(AddList, int32_t,                                                                                              \
      (const char* a, int32_t b, const char* c, const char* d, const char* e, const char* f, int32_t g, int32_t h,   \
       int32_t i, int32_t j),                                                                                        \
      (a, b, c, d, e, f, g, h, i, j), 0)                                                                             \
    X(DelList, int32_t, (const char* a, int32_t b), (a, b), 0)                                                       \
    X(ClearList, int32_t, (const char* a), (a), 0)                                                                   \
    X(ReadCardSN, int32_t, (const char* a, int32_t* b), (a, b), 0)                                                   \
    X(StopOpCard, int32_t, (const char* a), (a), 0)                                                                  \
    X(ReadState, int32_t, (const char* a, int32_t* b), (a, b), 0)                                                    \
    X(ReadAllRecord, int32_t, (const char* a, int32_t b, int32_t* c), (a, b, c), 0)                                  \
    X(ReadRecord, int32_t, (char* a), (a), 0)                                                                        \
    X(ReadRecordMark, int32_t, (int32_t* a, int32_t* b), (a, b), 0)                                                 \
    X(HoldRecords, int32_t, (), (), 0)                                                                               \
    X(KeepRecords, int32_t, (const char* a, int32_t b, int32_t c), (a, b, c), 0)

namespace {

// One pointer per listed function, null until bound. The entry for OpenDoor, for example, expands
// to int32_t (*OpenDoor)(const char* a, int32_t b) = nullptr.
struct Bound {
#define ZQ_POINTER(name, result, params, args, fail) result(*name) params = nullptr;
    ZQ_FUNCTIONS(ZQ_POINTER)
#undef ZQ_POINTER
    void (*CloseCommPort)() = nullptr;
};

Bound g_bound;
std::unique_ptr<QLibrary> g_library;

} // namespace

namespace shell {

// False can mean two things: the library did not load, or it loaded but lacks some function. In
// the second case it stays loaded and the functions that were found remain usable. startup()
// ignores the result, so the run goes on either way.
bool bindZq(const QString& path)
{
    // Drops an earlier binding first, so that no pointer from the previous library is left in the
    // table.
    releaseZq();
    const QString file = path.isEmpty() ? rt::progPath(QStringLiteral("libbrellix.so")) : path;
    g_library = std::make_unique<QLibrary>(file);
    if (!g_library->load()) {
        g_library.reset();
        return false;
    }
    bool all = true;
// The lookup is a statement of its own, ahead of the test, so one missing name does not stop the
// remaining ones from being resolved. The names are looked up without the Zq prefix.
#define ZQ_RESOLVE(name, result, params, args, fail)                                                                 \
    g_bound.name = reinterpret_cast<result(*) params>(g_library->resolve(#name));                                    \
    all = all && g_bound.name;
    ZQ_FUNCTIONS(ZQ_RESOLVE)
#undef ZQ_RESOLVE
    g_bound.CloseCommPort = reinterpret_cast<void (*)()>(g_library->resolve("CloseCommPort"));
    // CloseCommPort is handled by hand throughout because it returns nothing and so does not fit
    // the list, which needs a failure value.
    return all && g_bound.CloseCommPort;
}

void releaseZq()
{
    // The pointers are cleared before the unload, since they would otherwise point into code that
    // is no longer mapped. A second call finds no library and does nothing more.
    g_bound = Bound();
    if (g_library) {
        g_library->unload();
        g_library.reset();
    }
}

bool zqBound()
{
    // Tells that a library is loaded, which is also so after bindZq() returned false for a missing
    // function.
    return g_library != nullptr;
}

} // namespace shell

// ZqOpenDoor(a, b), for example, calls g_bound.OpenDoor(a, b) if that pointer is set and otherwise
// returns 0. In that second case output arguments are not written, so a caller has to check the
// result before reading its buffer.
#define ZQ_FORWARD(name, result, params, args, fail)                                                                 \
    result Zq##name params { return g_bound.name ? g_bound.name args : (fail); }
ZQ_FUNCTIONS(ZQ_FORWARD)
#undef ZQ_FORWARD

void ZqCloseCommPort()
{
    if (g_bound.CloseCommPort)
        g_bound.CloseCommPort();
}
