#pragma once

// A program folder with the tables of the new-card screens: the numbering,
// the controllers, the card stock with two cards.

#include "cards/schema_cards.h"
#include "cards/schema_intake.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/tavrex/issuer.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace intaketest {

struct IntakeFolder {
    std::unique_ptr<testsupport::TempProgramFolder> folder = std::make_unique<testsupport::TempProgramFolder>();

    bool open()
    {
        rt::Schema::clear();
        shell::declarePeopleTables();
        devices::declareParameterTables();
        cards::declareCardTables();
        cards::declareIntakeTables();
        QString error;
        if (!rt::Database::open(&error)) {
            qWarning() << error;
            return false;
        }
        return rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"卡编号\", \"使用标记\") VALUES ('0000000100', 1)"))
            && rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"卡编号\") VALUES ('0000000200')"));
    }

    // Makes controller `number` the reader controller, reached at `ip` (network) or on `port` (serial).
    static bool setReader(int number, const QString& mode, const QString& ip, int port = 1)
    {
        rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QString::number(number));
        return rt::Database::exec(QStringLiteral("UPDATE \"set\" SET \"通讯方式\" = ?, \"ip地址\" = ?, \"通讯端口\" = ? "
                                                 "WHERE rowid = ?"),
                                  { mode, ip, port, number + 1 });
    }

    // Puts the card-issuing-device library beside the program and leads its port COM<port> to `issuer`.
    bool attachIssuer(const tavrex::SimulatedIssuer& issuer, int port) const
    {
        const QString ini = folder->file(QStringLiteral("tavrex.ini"));
        if (!issuer.writeConfig(ini.toStdString(), port))
            return false;
        qputenv("TAVREX_CONFIG", ini.toLocal8Bit());
        return QFile::exists(folder->file(QStringLiteral("libtavrex.so")))
            || QFile::copy(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libtavrex.so"),
                folder->file(QStringLiteral("libtavrex.so")));
    }

    ~IntakeFolder()
    {
        qunsetenv("TAVREX_CONFIG");
        rt::Database::close();
    }
};

// Steps run while a screen reads: each is tried every 20 ms until it returns
// true, then the next one; the reading loop keeps running in between.
class Script {
public:
    explicit Script(std::deque<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            while (!m_steps.empty() && m_steps.front()())
                m_steps.pop_front();
            if (m_steps.empty())
                m_timer.stop();
        });
        m_timer.start(20);
    }
    bool done() const { return m_steps.empty(); }

private:
    std::deque<std::function<bool()>> m_steps;
    QTimer m_timer;
};

inline QStringList stock()
{
    QStringList rows;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT \"序号\", \"卡编号\" FROM \"card\" ORDER BY \"序号\""));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return rows;
}

} // namespace intaketest
