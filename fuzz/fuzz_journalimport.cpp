// The journal import on an arbitrary day file: the import either fills the
// swipe-record table or leaves it with a reason, and never counts more rows
// than the file has lines.

#include "monitor/journalimport.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/maintenance.h"
#include "shell/schema_people.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QTemporaryDir* g_folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_folder = new QTemporaryDir;
    rt::setProgramFolder(g_folder->path());
    rt::Schema::clear();
    shell::declarePeopleTables();
    shell::declareComeinfo();
    monitor::declareMonitorTables();
    if (!rt::Database::open())
        std::abort();
    QDir(g_folder->path()).mkpath(QStringLiteral("raw"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile day(QDir(g_folder->path()).filePath(QStringLiteral("raw/20240304.txt")));
    if (!day.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    day.write(reinterpret_cast<const char*>(data), qint64(size));
    day.close();
    monitor::ImportOptions options;
    options.from = options.to = QDate(2024, 3, 4);
    const monitor::ImportResult r = monitor::importJournal(options);
    const qsizetype lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).count('\n') + 1;
    if ((!r.ok && r.error.isEmpty()) || r.rows + r.invalid > lines)
        std::abort();
    return 0;
}
