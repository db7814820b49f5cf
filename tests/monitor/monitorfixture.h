#pragma once

// A program folder with the tables the journal import reads and writes, the
// journal fixtures of tests/monitor/data/raw, and card orders for them.

#include "monitor/journalimport.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "shell/maintenance.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace monitortest {

inline QString dataDir()
{
    return qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/monitor/data/");
}

inline QByteArray golden(const QString& name)
{
    QFile f(dataDir() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool openTables()
{
    rt::Schema::clear();
    shell::declarePeopleTables();
    shell::declareComeinfo();
    monitor::declareMonitorTables();
    return rt::Database::open();
}

inline void closeTables()
{
    rt::Database::close();
    rt::Schema::clear();
}

// Copies the day files of the fixture journal into the program folder's raw/.
inline bool copyJournalFixtures(const testsupport::TempProgramFolder& folder)
{
    const QDir from(dataDir() + QStringLiteral("raw"));
    for (const QString& name : from.entryList(QDir::Files)) {
        QFile f(from.filePath(name));
        if (!f.open(QIODevice::ReadOnly) || !folder.write(QStringLiteral("raw/") + name, f.readAll()))
            return false;
    }
    return true;
}

inline bool addOrder(const QString& card, const QString& sequence, const QString& person, const QString& name,
    const QString& jobNumber, const QString& state)
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
            .arg(rt::Database::qualified(QStringLiteral("orders")), rt::q(QStringLiteral("卡编号")),
                rt::q(QStringLiteral("序号")), rt::q(QStringLiteral("用户编号")), rt::q(QStringLiteral("用户姓名")),
                rt::q(QStringLiteral("用户工号")), rt::q(QStringLiteral("状态"))),
        { card, sequence, person, name, jobNumber, state });
}

// Card 0001234567 issued to 000007 and, earlier, to 000012 (cancelled); card
// 1234567890 to 000020, with a deleted order of 000001 that no reader sees.
inline bool addFixtureOrders()
{
    if (!addOrder(QStringLiteral("0001234567"), QStringLiteral("000003"), QStringLiteral("000012"),
            QStringLiteral("李四"), QStringLiteral("A012"), QStringLiteral("註銷"))
        || !addOrder(QStringLiteral("0001234567"), QStringLiteral("000001"), QStringLiteral("000007"),
            QStringLiteral("張三"), QStringLiteral("A007"), QStringLiteral("註冊"))
        || !addOrder(QStringLiteral("1234567890"), QStringLiteral("000009"), QStringLiteral("000001"),
            QStringLiteral("趙六"), QStringLiteral("A001"), QStringLiteral("註冊"))
        || !addOrder(QStringLiteral("1234567890"), QStringLiteral("000002"), QStringLiteral("000020"),
            QStringLiteral("王五"), QStringLiteral("B020"), QStringLiteral("註冊")))
        return false;
    return rt::Database::exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(rt::Database::qualified(QStringLiteral("orders")), rt::q(QStringLiteral("用户编号"))),
        { QStringLiteral("000001") });
}

// Persons 000007 and 000020 (000012 has left: no row).
inline bool addFixturePersons()
{
    const QList<QStringList> persons { { "000007", "張三", "研發部" }, { "000020", "王五", "財務部" } };
    for (const QStringList& p : persons) {
        if (!rt::Database::exec(
                QStringLiteral("INSERT INTO %1 (\"用户编号\", \"用户姓名\", \"部门名称\") VALUES (?, ?, ?)")
                    .arg(rt::Database::qualified(QStringLiteral("customer"))),
                { p.at(0), p.at(1), p.at(2) }))
            return false;
    }
    return true;
}

// The fixture journal of 1 to 5 March 2024 imported into `comeinfo`, with its
// card orders and persons.
inline bool importFixtureJournal(const testsupport::TempProgramFolder& folder)
{
    if (!addFixtureOrders() || !addFixturePersons() || !copyJournalFixtures(folder))
        return false;
    monitor::ImportOptions o;
    o.from = QDate(2024, 3, 1);
    o.to = QDate(2024, 3, 5);
    return monitor::importJournal(o).ok;
}

// The rows of `comeinfo` in stored order, fields in their documented order, one line each.
inline QByteArray comeinfoText()
{
    static const char* const fields[] = { "序号", "卡编号", "用户编号", "用户姓名", "用户工号", "门编号", "控制器编号",
        "进出标记", "日期", "时间", "日期时间", "日期时", "打卡进出", "事件类型" };
    QStringList names;
    for (const char* f : fields)
        names << rt::q(QString::fromUtf8(f));
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                   .arg(names.join(QStringLiteral(", ")), rt::Database::qualified(QStringLiteral("comeinfo"))));
    QByteArray text;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 14; ++i)
            values << query.value(i).toString();
        text += values.join(QLatin1Char('|')).toUtf8() + '\n';
    }
    return text;
}

} // namespace monitortest
