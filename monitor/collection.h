#pragma once

// Batch collection: every record the chosen controllers hold, fetched into
// today's raw journal, one batch per controller.

#include "monitor/journal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace monitor {

// What one controller's batch gave: the records that reached the journal.
struct BatchFetch {
    bool answered = false; // ZqReadAllRecord returned 1
    int announced = 0; // the count it announced (0 when it did not answer)
    QList<RawRecord> records; // the records written to the journal, in order
    bool writeFailed = false; // a line could not be written; the batch stopped there
};

// Fetches every record the controller of the open connection holds (`devNo`)
// into the journal: when it announces records, the controller line and then
// each record received, no more than announced, each written before the next
// is asked for. Shows nothing and touches no table, so a monitor may run it off
// its screen's thread. `started` is called once the controller line is
// written, `progress` after each record.
BatchFetch fetchRecords(const char* devNo, const QString& controller, RawJournal& journal,
    const std::function<void(int announced)>& started = {}, const std::function<void(int read)>& progress = {});

struct CollectionRun {
    int baudRate = 0; // the screen's gnBaudRate
    std::function<void(int index, bool selected)> select; // marks the controller in hand
    // The progress of the controller in hand: its title and announced count,
    // then the number read so far, then full.
    std::function<void(const QString& title, int count)> progressStart;
    std::function<void(int read)> progressUpdate;
    std::function<void()> progressComplete;
};

struct CollectionResult {
    bool journalOpened = false;
    bool writeFailed = false; // a line could not be written; the run stopped there
    int records = 0; // records written to the journal
    QString journal; // the day's file
};

// Runs the collection over the controller items (the controller item of the
// device lists), first to last: opens each, asks for all its records, writes
// the controller line and each record received (no more than announced), and
// closes it. A controller that does not open or does not answer gets the
// standard message and the run goes on. The end message says whether any
// record was read. When the journal cannot be opened nothing is fetched; when
// a line cannot be written the run stops at once, so that the controllers
// keep the records not yet taken over, and the operator is told.
CollectionResult collectRecords(const QStringList& items, const CollectionRun& run);

} // namespace monitor
