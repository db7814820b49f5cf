#pragma once

// The journal import: rebuilds the swipe-record table `comeinfo` from the raw
// journal files of a range of collection days, resolving each card to its
// person through the card orders.

#include <QDate>
#include <QString>
#include <functional>

namespace monitor {

struct ImportOptions {
    QDate from;
    QDate to;
    bool cards = true; // card records, types "0".."7"
    bool events = true; // event records, type "9"
    // Called after each row with the day of the file being read and the rows so far.
    std::function<void(const QDate& fileDay, int rows)> progress;
};

struct ImportResult {
    bool ok = false; // the table holds the new rows
    int rows = 0;
    int invalid = 0; // record lines that failed the validity tests (left in the journal)
    QString firstInvalid; // "raw/20240304.txt 第 7 行" of the first of them
    QString error; // why the table was left as it was
};

// The person of a card: the order it leads to (see cardHolder()).
struct CardOwner {
    QString sequence; // 序号
    QString person; // 用户编号
    QString name; // 用户姓名
    QString jobNumber; // 用户工号
};

// Empties `comeinfo` and refills it with one row per valid record of the day
// files from..to (in day order, then line order), all in one transaction: on
// any failure the table keeps its earlier rows and the result says why. Days
// without a file are passed over. Lines that fail the validity tests are
// counted, never changed. The caller holds the table for exclusive use.
ImportResult importJournal(const ImportOptions& options);

} // namespace monitor
