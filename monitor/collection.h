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
    int written = 0; // records written to the journal
    QByteArray lines; // the batch as it stands in the journal: the controller line, then the record lines
    QList<RawRecord> records() const; // the records written to the journal, in order
    bool writeFailed = false; // the batch could not be written: none of it is in the journal
    bool interrupted = false; // the transfer stopped before the announced count
    bool complete() const { return answered && !writeFailed && !interrupted; }
};

// Fetches every record the controller of the open connection (`devNo`) holds
// into the journal: when it announces records, the controller line and then
// each record received, no more than announced, written in one write and
// synced once the transfer ends (or stops early). No record is confirmed to
// the controller while the batch is fetched; only once the whole batch is on
// disk is the controller told to drop it. A batch that could not be written
// leaves nothing in the journal and everything in the controller, for the next
// fetch: none is lost and none comes twice, also when the program is stopped
// between the write and the controller's answer (see the transfer marks in
// collection.cpp). Shows nothing and touches no table, so a monitor may run it
// off its screen's thread, once per poll of a controller with records.
// `started` is called once the transfer is under way, `progress` with the
// number received after each record (each hundredth of the count for a batch
// of more than 100) and where the batch ended.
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
    bool transferFailed = false; // a controller stopped in the middle of its transfer
    int records = 0; // records written to the journal
    QString journal; // the day's file
};

// Runs the collection over the controller items (the controller item of the
// device lists), first to last: opens each, fetches its batch (fetchRecords)
// and closes it. A controller that does not open or does not answer gets the
// standard message and the run goes on; one that stops in the middle of its
// transfer gets the command-failure message. When every batch came whole the
// end message says whether any record was read, and when no controller could
// be read at all it names each one's failure first; after a failed transfer
// or write no completion text is shown. When the journal cannot be opened
// nothing is fetched; when a batch cannot be written the run stops at once, so
// that the controllers keep the records not yet written, and the operator is
// told why.
CollectionResult collectRecords(const QStringList& items, const CollectionRun& run);

} // namespace monitor
