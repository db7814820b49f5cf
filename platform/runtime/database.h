#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace rt {

// The table engine's error numbers that screens catch.
enum EngineErrorNumber : int {
    ERR_NONE = 0,
    ERR_DUPLICATE_KEY = 1884, // uniqueness of a key would be violated
    ERR_FIELD_RULE = 1582,    // a field's rule (non-empty, range) refused the value
    ERR_TRIGGER = 1539,       // an insert, update or delete check refused the change
    ERR_EXCLUSIVE = 1705,     // the table is in use and cannot be had exclusively
    ERR_OTHER = 1,
};

struct EngineError {
    int number = ERR_NONE;
    QString table;  // when the engine names it
    QString field;  // the field of a key or field rule
    QString text;   // the engine's own text
    bool ok() const { return number == ERR_NONE; }
    explicit operator bool() const { return !ok(); }
};

// Maps SQLite's constraint failures to the engine's error numbers.
EngineError mapSqlError(const QSqlError& error);
// The engine's error of the last failed statement on the program's connection.
EngineError lastEngineError();

// The text with which a check trigger refuses a change; such failures map to ERR_TRIGGER.
// Use in trigger bodies as: SELECT RAISE(ABORT, '<refusal("...")>')
QString refusal(const QString& why);

// The statement with which a check trigger's body refuses a change with `why`
// (RAISE(ABORT) with refusal(why), quoted for SQL).
QString refusalStatement(const QString& why);

struct ColumnDecl {
    QString name;
    QString definition; // type and column constraints: "TEXT NOT NULL DEFAULT ''"
};

// The column definitions most declarations use: text empty by default, a date
// (or date and time) as text, and a logical or count zero by default.
inline const QString kTextColumn = QStringLiteral("TEXT NOT NULL DEFAULT ''");
inline const QString kDateColumn = QStringLiteral("TEXT");
inline const QString kLogicalColumn = QStringLiteral("INTEGER NOT NULL DEFAULT 0");

struct IndexDecl {
    QString name;
    QString columns; // "\"a\", \"b\""
    bool unique = false;
};

// The tag (index) "<table>_<field>" over one field.
IndexDecl tagIndex(const QString& table, const QString& field, bool unique = false);
// The tag "<table>_<name>" over `fields`, in their order.
IndexDecl tagIndex(const QString& table, const QString& name, const QStringList& fields, bool unique = false);

// A check that refuses a row before it is added: when `condition` holds for
// the new row (SQL over NEW."field", written by our own code), the row is
// refused with `why`, as a trigger refuses it (ERR_TRIGGER). The table keeps
// it as a trigger named `name`; a bulk insert makes the check itself, row by
// row, over the values the row gives and the defaults of the others, so that
// adding a row needs no statement journal (a check over constant defaults
// alone is made again only once a change other than the batch's rows was
// counted). The condition therefore must not rest on a column type's
// conversion of a value (compare texts as texts).
struct InsertCheckDecl {
    QString name;
    QString condition;
    QString why;
};

// One table as its owning subsystem declares it.
struct TableDecl {
    QString name;
    QList<ColumnDecl> columns;
    QStringList constraints;      // table constraints: "PRIMARY KEY (\"用户编号\")"
    QList<IndexDecl> indexes;
    QStringList triggers;         // CREATE TRIGGER statements; "{S}" stands for the schema prefix
    QList<InsertCheckDecl> insertChecks; // kept as triggers too (declare() adds them to `triggers`)
    QString file;                 // empty: the container; else a separate file data/<file>.db
    QString autoKeyField;         // filled with the lowest free number when added empty
    int autoKeyWidth = 0;
    bool markDeleted = true;      // deleted rows keep their place until pack
    std::function<bool(QSqlDatabase&)> fill; // fixed rows, written once when the table is created

    TableDecl& col(const QString& n, const QString& def)
    {
        columns.append({n, def});
        return *this;
    }
};

struct ViewDecl {
    QString name;
    QString select; // the SELECT the view stands for
    bool temp = false; // created per connection (it may read tables of separate files)
};

// The schema registry: each subsystem declares its tables and views here before
// the database is opened; opening creates what is missing.
class Schema {
public:
    // A second declaration of a name adds its columns, indexes and triggers to
    // the first (a redeclared column takes the new definition).
    static void declare(const TableDecl& table);
    static void declareView(const ViewDecl& view);
    static const QList<TableDecl>& tables();
    static const QList<ViewDecl>& views();
    static const TableDecl* find(const QString& name);
    static void clear(); // tests
};

// The database `menjin`: the container data/menjin.db with every table of the
// container, and each separate table file attached under its own name.
class Database {
public:
    // Opens the container and the separate files under the program's folder,
    // creating (in one transaction per file) every declared table, index, trigger
    // and view that is missing and adding declared columns that a table lacks.
    static bool open(QString* error = nullptr);
    static void close();
    static bool isOpen();
    static QSqlDatabase db();

    static QString containerPath();             // <program>/data/menjin.db
    static QString tableFilePath(const QString& file); // <program>/data/<file>.db
    // Separate table files that could not be opened or failed their check at open.
    static QStringList damagedFiles();

    // Attaches another database file (an archive, a snapshot) under `alias`.
    static bool attach(const QString& path, const QString& alias, QString* error = nullptr);
    static bool detach(const QString& alias);
    // Creates a declared table's structure in an attached file under another name.
    static bool createTableAs(const QString& declaredTable, const QString& alias, const QString& newName,
                              QString* error = nullptr);

    // Gives a declared table exactly `columns`, in that order (a table whose
    // columns follow the operator's data, such as the payroll sheet's items).
    // A column whose name the table already has keeps its values, other
    // columns start empty, the rest go; record numbers, deletion marks,
    // indexes and triggers stay. All or nothing.
    static bool alterColumns(const QString& table, const QList<ColumnDecl>& columns, EngineError* error = nullptr);

    // The tables in the order the database lists them (creation order), container first.
    static QStringList tableNames();
    // Schema-qualified name for SQL: "\"comeinfo\".\"comeinfo\"" or "\"main\".\"customer\"".
    static QString qualified(const QString& table);
    static QString schemaOf(const QString& table);

    // Copies every row of a table, record numbers and deletion marks as they
    // stand, from its copy in one schema into the empty same-named table of
    // another (both laid out from the table's declaration), within the caller's
    // transaction: an archive's way in and out of the database.
    static bool copyRows(const QString& table, const QString& fromSchema, const QString& toSchema,
                         EngineError* error = nullptr);
    // Removes the marked rows for good and renumbers the rest 1..n in stored order.
    static bool pack(const QString& table, EngineError* error = nullptr);
    static bool reindex(const QString& table);
    // Removes every row at once, without marks.
    static bool zap(const QString& table, EngineError* error = nullptr);
    // Marks every row deleted, as deleting each row would (a delete check that
    // refuses a row leaves every row as it was), in one copy into the marks
    // instead of row by row.
    static bool removeAll(const QString& table, EngineError* error = nullptr);
    // The engine's check of every file: problem lines, empty when healthy.
    static QStringList validate();

    // Record numbers: a row's number is its position in stored order, counting
    // marked rows, which keep their place until pack.
    static qint64 recordCount(const QString& table); // all positions, marked rows included
    static qint64 liveCount(const QString& table);   // rows not marked
    static bool isMarked(const QString& table, qint64 recno);

    // Runs one statement with bound values; fills `error` on failure.
    static bool exec(const QString& sql, const QVariantList& binds = {}, EngineError* error = nullptr);
    static QVariant scalar(const QString& sql, const QVariantList& binds = {});
};

// A multi-row change: everything between construction and commit() stands or
// falls together. Nested guards become savepoints of the outer one.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db = Database::db());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Keeps the changes. On failure they are taken back and `why` holds the
    // engine's reason: the writes reach the disk only at the end, so a full disk
    // or a file-size limit shows here, and a job that reports a failed write
    // must be able to name it.
    bool commit(QString* why = nullptr);
    void rollback();
    // False when the transaction could not be begun; beginError() then says why.
    bool active() const { return m_active; }
    const QString& beginError() const { return m_beginError; }

private:
    QSqlDatabase m_db;
    QString m_name;
    QString m_beginError;
    bool m_active = false;
};

// One statement prepared once and run many times, as bulk jobs do: values are
// bound straight from the caller's text (converted to the database's UTF-8 in
// buffers the statement keeps), never copied through variants. A value stays
// bound until it is replaced, so values the same for every run are given once.
class Statement {
public:
    // `sql` is written by our own code, with ? for the values.
    explicit Statement(const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_error.ok(); }
    const EngineError& error() const { return m_error; } // why it could not be prepared

    // Values by parameter number, from 0. Text is stored as text (a null string
    // as empty text, never as NULL).
    void bind(int parameter, QStringView text);
    void bind(int parameter, const QString& text) { bind(parameter, QStringView(text)); }
    void bind(int parameter, QLatin1StringView text);
    void bind(int parameter, qint64 number);
    void bind(int parameter, double number);
    void bindNull(int parameter);
    // A value as the SQL module's driver binds it, so that a row written either
    // way reads back alike: an invalid value, a null text or bytes as NULL;
    // truth values and signed or 32-bit whole numbers as integers; doubles as
    // reals; text as text; bytes as a blob; anything else (an unsigned 64-bit
    // number too) as its text.
    void bind(int parameter, const QVariant& value);

    // Runs the statement to its end; false with the engine's error, and then
    // the statement changed nothing.
    bool exec(EngineError* error = nullptr);
    qint64 changes() const; // rows the last run changed

    // A query read row by row: true while next() has a row; at the end (or on
    // an error, then in `error`) the statement is ready to run again.
    bool next(EngineError* error = nullptr);

    // The current row's values by column number, from 0, each as the engine
    // holds it or converted as the engine converts it.
    enum class Type { Integer, Real, Text, Blob, Null };
    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Type::Null; }
    QString text(int column) const; // a NULL as a null string
    qint64 integer(int column) const;
    double real(int column) const;
    // The text as the engine stores it, UTF-8 of bytes(column) bytes, without
    // a copy: valid until the next step; null for a NULL.
    const char* utf8(int column) const;
    int bytes(int column) const;
    // The value as the SQL module's driver reads it: an integer as a 64-bit
    // number, a real as a double, text as a string (empty text not null), a
    // blob as bytes, and NULL as a null string.
    QVariant value(int column) const;
    // The result's columns: how many, and each one's name as the query gives it.
    int columnCount() const;
    QString columnName(int column) const;

private:
    struct Private;
    Private* d;
    EngineError m_error;
};

// A batch of rows added to one table by a bulk job. The engine gives each row
// the position and the automatic key that a single insert would give it (after
// every position, marked rows included; the lowest free number), worked out
// once for the batch instead of row by row; the table's insert checks are made
// by the batch, with the same refusals; into an empty table the plain indexes
// are built once after the rows, and while indexes take the rows one by one a
// larger page cache is held. Opened outside a transaction, the batch stands or
// falls together: commit() keeps its rows, the destructor without commit()
// takes them back; inside the caller's transaction its rows go with that
// transaction. Either way the table's indexes and triggers are as before when
// the batch closes. A row that fails leaves nothing behind and the batch
// usable. While a batch is open, rows are added to its table only through it.
class BulkInsert {
public:
    // The page cache held while indexes take the rows one by one, in KiB: the
    // index pages written all over stay in memory instead of being written out
    // and read back. Rows that are only appended need no more than the default.
    static constexpr int kCacheKib = 16384;

    // `columns` are the fields each row gives, numbered from 0 in this order.
    BulkInsert(const QString& table, const QStringList& columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    bool ok() const { return m_error.ok(); }
    const EngineError& error() const { return m_error; } // why the batch could not be opened

    // Values of the next row by column number, as Statement binds them.
    void bind(int column, QStringView text);
    void bind(int column, const QString& text) { bind(column, QStringView(text)); }
    void bind(int column, QLatin1StringView text);
    void bind(int column, qint64 number);
    void bindNull(int column);

    // Adds the row; an automatic key left empty is numbered. False, with the
    // engine's error, when the row is refused: then nothing of it is stored.
    bool insert(EngineError* error = nullptr);
    qint64 lastRecno() const { return m_next - 1; } // position of the row added last
    QString lastKey() const { return m_lastKey; } // automatic key of the row added last
    qint64 rows() const { return m_rows; } // rows added so far

    // Keeps the rows: the table's indexes and its engine triggers are as
    // single inserts leave them. False (the rows taken back) on failure.
    bool commit(EngineError* error = nullptr);

private:
    struct Private;
    Private* d;
    EngineError m_error;
    qint64 m_next = 1;
    qint64 m_rows = 0;
    QString m_lastKey;
};

// Use of a table by a screen or the maintenance. An exclusive use is refused
// while any other use of the table is held, and holds off every other use.
class TableUse {
public:
    TableUse(const QString& table, bool exclusive);
    ~TableUse();
    TableUse(const TableUse&) = delete;
    TableUse& operator=(const TableUse&) = delete;
    bool ok() const { return m_ok; }
    static bool inUse(const QString& table);

private:
    QString m_table;
    bool m_exclusive;
    bool m_ok;
};

// A walk over a table's rows in stored order, like a record pointer: go to a
// record number, skip to the next or previous row, read and replace fields.
class Cursor {
public:
    // `filter` is an SQL condition written by our own code, with ? for `binds`.
    explicit Cursor(const QString& table, const QString& filter = QString(), const QVariantList& binds = {});
    bool first();
    bool last();
    bool next();
    bool prior();
    bool gotoRecord(qint64 recno); // false when the record is marked, filtered out or absent
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    qint64 recno() const { return m_recno; }
    QVariant value(const QString& field) const;
    bool replace(const QString& field, const QVariant& value, EngineError* error = nullptr);
    bool replace(const QVariantMap& values, EngineError* error = nullptr);
    bool remove(EngineError* error = nullptr); // marks the current row deleted

private:
    bool load(const QString& where, const QVariantList& binds, const QString& order);
    QString m_table;
    QString m_filter;
    QVariantList m_binds;
    qint64 m_recno = 0;
    bool m_eof = true;
    bool m_bof = true;
    QVariantMap m_row;
};

// Quotes a name for SQL ("用户编号" -> "\"用户编号\"").
QString q(const QString& name);

} // namespace rt
