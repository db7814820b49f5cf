/*
 * Reads the summary's source tables through on one connection and refills a copy of the summary
 * table in a second file. The constructor loads the rows and copies the schema once; each run
 * empties the copy and inserts the same rows again.
 */
#include "bench/support/baresummary.h"

#include <vector>

namespace benchsupport {

namespace {

const char* const kSummary = "kqhzlb3";

} // namespace

BareSummary::BareSummary(const QString& container, const QString& barePath)
    : m_bare(barePath)
{
    m_ok = readRows(container, std::string("SELECT * FROM \"") + kSummary + "\" ORDER BY rowid", &m_written)
        && m_bare.ok() && m_bare.copySchema(container, { QString::fromLatin1(kSummary) })
        && openConnection(container, &m_source, true) == SQLITE_OK;
    // One placeholder per column read: 3 columns give VALUES (?, ?, ?), filled by bindRow from
    // parameter 1.
    m_insert = std::string("INSERT INTO \"") + kSummary + "\" VALUES (?";
    for (int c = 1; c < m_written.columns; ++c)
        m_insert += ", ?";
    m_insert += ")";
}

BareSummary::~BareSummary()
{
    sqlite3_close(m_source);
}

bool BareSummary::run(long long* touched)
{
    static const std::vector<std::string> reads {
        "SELECT \"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\" FROM \"customer\" ORDER BY \"用户编号\"",
        "SELECT \"用户编号\", \"考勤日期\", \"打卡时间\", \"审定项\", \"审定值\", \"中途加班\", \"次数\" "
        "FROM \"paiban\" ORDER BY \"用户编号\", rowid",
        "SELECT \"用户编号\", \"类型\", \"开始时间\", \"天数\", \"时数\", \"分数\" FROM \"dengji\"",
    };
    // The source is read before BEGIN, so the transaction covers only the writes.
    return m_ok && readThrough(m_source, reads, touched)
        && m_bare.exec(std::string("BEGIN; DELETE FROM \"") + kSummary + "\"")
        && replay(m_bare.handle(), m_insert, m_written) && m_bare.exec("COMMIT");
}

} // namespace benchsupport
