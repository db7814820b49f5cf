#pragma once

// The bare baseline of the attendance summary: on a connection of its own to
// the program's container, the persons, expected punches and registrations
// the summary reads are read through, and the summary's rows, as the program
// wrote them last, are inserted into a table of the same columns and indexes
// in a file of its own, in one transaction.

#include "bench/support/bare.h"

#include <QString>
#include <string>

namespace benchsupport {

class BareSummary {
public:
    // Takes the rows the program's last summary wrote in `container`.
    BareSummary(const QString& container, const QString& barePath);
    ~BareSummary();
    BareSummary(const BareSummary&) = delete;
    BareSummary& operator=(const BareSummary&) = delete;
    bool ok() const { return m_ok; }
    long rows() const { return m_written.size(); }

    // One run; the bytes read are added to `touched`.
    bool run(long long* touched);

private:
    sqlite3* m_source = nullptr;
    BareDatabase m_bare;
    Rows m_written;
    std::string m_insert;
    bool m_ok = false;
};

} // namespace benchsupport
