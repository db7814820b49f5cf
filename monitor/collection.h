#pragma once

// Batch collection: every record the chosen controllers hold, fetched into
// today's raw journal, one batch per controller.

#include "monitor/journal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace monitor {

// What became of one controller's batch (fetchBatch).
struct Batch {
    enum class Outcome {
        Refused, // the controller did not answer the record request: nothing written
        Empty, // it holds no record: nothing written
        Complete, // every announced record is in the journal and acknowledged
        Interrupted, // the transfer stopped early; what arrived is in the journal
        WriteFailed, // a line could not be written; the journal ends with its last whole line
    };
    Outcome outcome = Outcome::Refused;
    int announced = 0; // the count the controller gave
    QList<RawRecord> records; // the records written to the journal, in order
};

struct BatchProgress {
    std::function<void(int count)> started; // the controller line is written, `count` announced
    std::function<void(int read)> read; // one more record is in the journal
};

// Fetches every record the controller `devNo` (number `number`, 4 digits) holds
// over the connection the caller has opened, and appends the batch to
// `journal`: the controller line, then each record as it arrives (never more
// than announced). A record is acknowledged to the controller only once its
// line is in the journal; records not written stay in the controller for the
// next fetch, so none is lost and none comes twice. The caller closes the
// connection afterwards (which settles the acknowledgement). For the monitors
// as for the batch collection: one call per poll of a controller with records.
Batch fetchBatch(RawJournal& journal, const QByteArray& devNo, const QString& number,
                 const BatchProgress& progress = {});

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
// device lists), first to last: opens each, fetches its batch (fetchBatch) and
// closes it. A controller that does not open or does not answer gets the
// standard message and the run goes on; one that stops in the middle of its
// transfer gets the command-failure message. When every batch came whole the
// end message says whether any record was read; after a failed transfer or
// write no completion text is shown. When the journal cannot be opened nothing
// is fetched; when a line cannot be written the run stops at once, so that the
// controllers keep the records not yet written, and the operator is told.
CollectionResult collectRecords(const QStringList& items, const CollectionRun& run);

} // namespace monitor
