/*
 * Previews a report layout file with rows fetched by the query written in that file.
 * previewLayoutFile parses the layout, runs its query on a short-lived ReadOnlyConnection, copies
 * the rows into report data and only then builds and shows the report. installReportBars hooks
 * this into the extra menu and turns a failure into an alert.
 */
#include "shell/reportbars.h"

#include "platform/report/report.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "shell/extramenu.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace shell {

namespace {

// One fixed name means one ReadOnlyConnection at a time: adding a connection under a name in use
// replaces the earlier one.
const QLatin1String kConnection("report-bars");

// A connection of its own that cannot write: opened read-only, and every
// attached table file read-only too.
class ReadOnlyConnection {
public:
    ReadOnlyConnection()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        // Connect options take effect only when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(rt::Database::containerPath());
        m_ok = db.open();
        if (!m_ok) {
            m_error = db.lastError().text();
            return;
        }
        QSqlQuery pragma(db);
        // Holds for the whole connection, so it also covers the files attached below.
        pragma.exec(QStringLiteral("PRAGMA query_only = ON"));
        QStringList files;
        for (const rt::TableDecl& t : rt::Schema::tables()) {
            // Several tables can share a file, and attaching a second time under the same name
            // would fail, so each file is listed once.
            if (!t.file.isEmpty() && !files.contains(t.file))
                files << t.file;
        }
        for (const QString& f : files) {
            QSqlQuery attach(db);
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(rt::q(f)));
            attach.addBindValue(rt::Database::tableFilePath(f));
            attach.exec(); // a missing or damaged file only hides its tables from the report
        }
    }
    ~ReadOnlyConnection()
    {
        {
            // The inner block ends this handle before removeDatabase runs; Qt warns that the
            // connection is still in use while a handle to it exists. The false keeps a connection
            // that failed to open from being opened again.
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(kConnection, false); }

private:
    bool m_ok = false;
    QString m_error;
};

} // namespace

bool previewLayoutFile(const QString& layoutPath, QString* error)
{
    QFile file(layoutPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("無法打開報表文件 %1。").arg(layoutPath);
        return false;
    }
    report::Layout layout;
    QString why;
    if (!report::parseLayout(file.readAll(), &layout, &why)) {
        if (error)
            *error = QStringLiteral("報表文件 %1 格式無效：%2").arg(layoutPath, why);
        return false;
    }
    if (layout.query.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("報表文件 %1 沒有指定數據來源。").arg(layoutPath);
        return false;
    }
    // Declared outside the block so that the rows outlive the connection. Inside it, the query is
    // declared after the connection and is therefore destroyed first.
    report::Data data;
    {
        ReadOnlyConnection connection;
        if (!connection.ok()) {
            if (error)
                *error = connection.error();
            return false;
        }
        QSqlQuery query(connection.db());
        query.setForwardOnly(true);
        if (!query.exec(layout.query)) {
            if (error)
                *error = QStringLiteral("報表數據查詢失敗：%1").arg(query.lastError().text());
            return false;
        }
        data = report::Data::fromQuery(query);
    }
    report::Report r(layout, data);
    // Checked before the preview, so that a layout that fails gives a reason and no window.
    if (!r.check(&why)) {
        if (error)
            *error = why;
        return false;
    }
    r.setParameter(QStringLiteral("gongsititle"), rt::iniText(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle1"), 40));
    r.preview();
    return true;
}

void installReportBars()
{
    setReportPreview([](const QString& path) {
        QString error;
        if (!previewLayoutFile(path, &error))
            rt::alert(error, rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
    });
}

} // namespace shell
