/*
 * Runs SQL directly on the SQLite handle behind the Qt connection, so its statements take part in
 * that connection's transactions. A Statement is prepared in its constructor, bound by position
 * from 0, then run by exec() or read row by row with next(). Both reset it at the end but keep its
 * bindings, so it can run again with just the changed values bound anew. A failed preparation is
 * held in m_error and handed out by these two calls, while bind() then does nothing.
 */
#include "platform/runtime/enginesql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace rt {

namespace engine {

sqlite3* sqliteHandle()
{
    const QSqlDatabase db = Database::db();
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The cast is right only for a variant that really holds a sqlite3*, hence the check of the
    // type name. The handle stays the driver's property and is not closed here.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

// Reads the connection's latest error, so it must be called before the next SQLite call on that
// handle.
EngineError sqliteError(sqlite3* handle)
{
    return mapSqlError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
        QString::number(sqlite3_extended_errcode(handle))));
}

EngineError otherError(const QString& table, const QString& text)
{
    EngineError e;
    e.number = ERR_OTHER;
    e.table = table;
    e.text = text;
    return e;
}

} // namespace engine

using namespace engine;

// The text vector gets its size once, after preparation: SQLite is given pointers into these
// strings, and growing the vector later could move them.
struct Statement::Private {
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> text; // UTF-8 of each parameter's text, bound in place
    QStringEncoder utf8 { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };

    bool valid(int parameter) const { return statement && parameter >= 0 && size_t(parameter) < text.size(); }
};

Statement::Statement(const QString& sql)
    : d(new Private)
{
    d->handle = sqliteHandle();
    if (!d->handle) {
        m_error = otherError(QString(), QStringLiteral("the database is not open"));
        return;
    }
    const QByteArray bytes = sql.toUtf8();
    if (sqlite3_prepare_v2(d->handle, bytes.constData(), int(bytes.size()), &d->statement, nullptr) != SQLITE_OK) {
        m_error = sqliteError(d->handle);
        return;
    }
    d->text.resize(size_t(sqlite3_bind_parameter_count(d->statement)));
}

Statement::~Statement()
{
    // The statement goes first, as its bindings point into d->text; finalizing a null statement
    // does nothing.
    sqlite3_finalize(d->statement);
    delete d;
}

void Statement::bind(int parameter, QStringView text)
{
    if (!d->valid(parameter))
        return;
    std::string& buffer = d->text[size_t(parameter)];
    // Room for the longest possible result, then cut to what was written: "añb" ends at 4 bytes.
    // The bind comes last because SQLite keeps the pointer, not a copy.
    buffer.resize(size_t(d->utf8.requiredSpace(text.size())));
    char* const start = buffer.data();
    buffer.resize(size_t(d->utf8.appendToBuffer(start, text) - start));
    // SQLite counts parameters from 1. It takes a binding only while the statement is not in the
    // middle of its rows, so bind before the first next() or after one gave false.
    sqlite3_bind_text(d->statement, parameter + 1, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

void Statement::bind(int parameter, QLatin1StringView text)
{
    if (!d->valid(parameter))
        return;
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return bind(parameter, QString(text)); // Latin-1 beyond ASCII differs from UTF-8
    }
    std::string& buffer = d->text[size_t(parameter)];
    // A null view becomes empty text, not NULL.
    buffer.assign(text.data() ? text.data() : "", size_t(text.size()));
    sqlite3_bind_text(d->statement, parameter + 1, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

void Statement::bind(int parameter, qint64 number)
{
    if (d->valid(parameter))
        sqlite3_bind_int64(d->statement, parameter + 1, number);
}

void Statement::bind(int parameter, double number)
{
    if (d->valid(parameter))
        sqlite3_bind_double(d->statement, parameter + 1, number);
}

void Statement::bindNull(int parameter)
{
    if (d->valid(parameter))
        sqlite3_bind_null(d->statement, parameter + 1);
}

void Statement::bind(int parameter, const QVariant& value)
{
    if (value.isNull()) // invalid, or of a type without a value
        return bindNull(parameter);
    // The common kinds are taken where they stand, not through a conversion.
    const void* held = value.constData();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return bind(parameter, qint64(*static_cast<const bool*>(held)));
    case QMetaType::Int:
        return bind(parameter, qint64(*static_cast<const int*>(held)));
    case QMetaType::UInt:
        return bind(parameter, qint64(*static_cast<const uint*>(held)));
    case QMetaType::LongLong:
        return bind(parameter, *static_cast<const qlonglong*>(held));
    case QMetaType::Double:
        return bind(parameter, *static_cast<const double*>(held));
    case QMetaType::QString: {
        // In Qt 6 a variant holding a null QString is not null itself, so the check at the top
        // lets it through.
        const QString& text = *static_cast<const QString*>(held);
        return text.isNull() ? bindNull(parameter) : bind(parameter, QStringView(text));
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(held);
        if (bytes.isNull())
            return bindNull(parameter);
        if (!d->valid(parameter))
            return;
        std::string& buffer = d->text[size_t(parameter)];
        buffer.assign(bytes.constData(), size_t(bytes.size()));
        sqlite3_bind_blob(d->statement, parameter + 1, buffer.data(), int(buffer.size()), SQLITE_STATIC);
        return;
    }
    default:
        return bind(parameter, value.toString());
    }
}

bool Statement::exec(EngineError* error)
{
    if (!d->statement) {
        if (error)
            *error = m_error;
        return false;
    }
    int rc;
    do
        rc = sqlite3_step(d->statement);
    while (rc == SQLITE_ROW);
    // The error is taken before the reset, while it is still the latest one.
    const EngineError refused = rc == SQLITE_DONE ? EngineError() : sqliteError(d->handle);
    sqlite3_reset(d->statement);
    if (error)
        *error = refused;
    return refused.ok();
}

// Counts the rows of the connection's latest finished INSERT, UPDATE or DELETE, without those
// changed by triggers, so ask right after exec().
qint64 Statement::changes() const
{
    return d->handle ? sqlite3_changes64(d->handle) : 0;
}

// False means the end or a failure, which `error` tells apart. The statement is reset then, so one
// more call would start again at the first row.
bool Statement::next(EngineError* error)
{
    if (!d->statement) {
        if (error)
            *error = m_error;
        return false;
    }
    const int rc = sqlite3_step(d->statement);
    if (rc == SQLITE_ROW) {
        // A row leaves the caller's error ok; it is only looked at, not copied, row by row.
        if (error && !error->ok())
            *error = EngineError();
        return true;
    }
    if (error)
        *error = rc == SQLITE_DONE ? EngineError() : sqliteError(d->handle);
    sqlite3_reset(d->statement);
    return false;
}

Statement::Type Statement::type(int column) const
{
    switch (d->statement ? sqlite3_column_type(d->statement, column) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

QString Statement::text(int column) const
{
    if (!d->statement || sqlite3_column_type(d->statement, column) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(utf8(column), sqlite3_column_bytes(d->statement, column));
}

qint64 Statement::integer(int column) const
{
    return d->statement ? sqlite3_column_int64(d->statement, column) : 0;
}

double Statement::real(int column) const
{
    return d->statement ? sqlite3_column_double(d->statement, column) : 0.0;
}

// The pointer belongs to SQLite and holds until the next step or reset, or a conversion of the
// column; NULL gives nullptr.
const char* Statement::utf8(int column) const
{
    return d->statement ? reinterpret_cast<const char*>(sqlite3_column_text(d->statement, column)) : nullptr;
}

// Keeps NULL and empty text apart so that bind() can write back what was read: NULL gives a null
// QString, '' an empty one that is not null. The type is asked for first, since SQLite leaves it
// undefined after a conversion.
QVariant Statement::value(int column) const
{
    switch (type(column)) {
    case Type::Integer:
        return QVariant(integer(column));
    case Type::Real:
        return QVariant(real(column));
    case Type::Text: {
        const char* text = utf8(column);
        const int size = bytes(column);
        return size > 0 ? QVariant(QString::fromUtf8(text, size)) : QVariant(QStringLiteral(""));
    }
    case Type::Blob: {
        const void* data = sqlite3_column_blob(d->statement, column); // before its size, which it may change
        return QVariant(QByteArray(static_cast<const char*>(data), bytes(column)));
    }
    case Type::Null:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

// For text this is the length in UTF-8 bytes, not in characters.
int Statement::bytes(int column) const
{
    return d->statement ? sqlite3_column_bytes(d->statement, column) : 0;
}

// Zero also for a statement that yields no rows by its kind, such as a plain UPDATE.
int Statement::columnCount() const
{
    return d->statement ? sqlite3_column_count(d->statement) : 0;
}

QString Statement::columnName(int column) const
{
    return d->statement ? QString::fromUtf8(sqlite3_column_name(d->statement, column)) : QString();
}

} // namespace rt
