#pragma once

// The controllers' 22-character record (`RawRecord`), its vocabulary of record
// types, event tags and event texts, and the daily raw journal raw/YYYYMMDD.txt
// into which every collecting screen appends the records it fetches.
//
// A record: position 1 the record type, 2 the reader digit (card records) or
// the door/kind digit (events), 3-12 the card number or the event tag, 13-22
// yymmddhhmm. The journal is plain text with CR LF line ends: a 4-character
// controller line, then one 22-character line per record of that controller.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class QFile;

namespace monitor {

inline constexpr int kRecordLength = 22;
inline constexpr int kControllerLineLength = 4;

// One record as the communication library delivers it: 22 ASCII characters.
using RawRecord = QByteArray;

enum class RecordKind { Card, Event };

// One record decoded under the controller whose exchange delivered it.
struct DecodedRecord {
    RecordKind kind = RecordKind::Card;
    QString type; // position 1: "0".."7" or "9"
    QString readerDigit; // position 2 of a card record; empty for an event
    QString cardOrTag; // positions 3-12: the card number, or the event tag
    QString eventText; // by type, or by tag (and digit); empty for an unknown tag
    QString door; // 4 digits, or empty for an event of the controller as a whole
    QString direction; // "進門" / "出門" for a card record, empty for an event
    QDate date;
    QString time; // "08:05"
    QDateTime dateTime; // date, hour and minute, seconds 0
};

// The event text of a card record's type "0".."7"; empty for any other type.
QString cardEventText(QChar type);

// Decodes the first 22 characters of a record line under the 4-digit controller
// number; no value when the line fails a validity test (type, calendar date,
// digits and range of hour and minute), which every reader skips. The card
// number and the reader digit are not tested; characters after 22 are ignored.
std::optional<DecodedRecord> decoderawrecord(const QString& controller, const QString& line);
// The same without `dateTime` (left invalid), for a bulk reader that writes the
// record's own digits: a local time costs a time-zone look-up per record.
std::optional<DecodedRecord> decodeRecordWithoutLocalTime(const QString& controller, const QString& line);

// The journal's folder (raw under the program's folder) and the file of a day.
QString rawJournalFolder();
QString rawJournalPath(const QDate& day);
// "YYYYMMDD.txt" of a day.
QString rawJournalFileName(const QDate& day);

// Today's journal, open for one writing run.
struct RawJournal {
    std::unique_ptr<QFile> file;
    QString name; // full path of the day's file
    QString error; // why it could not be opened or written, when it failed
    bool isOpen() const;
    RawJournal();
    ~RawJournal();
    RawJournal(RawJournal&&) noexcept;
    RawJournal& operator=(RawJournal&&) noexcept;
};

// Opens (creating the folder and the file when missing) the journal of the PC's
// date at this moment, for appending: a line left unfinished by a writer that
// was stopped is cut off; whole lines are never changed. On failure the result
// is not open and says why.
RawJournal openrawjournal();
// Appends the text and CR LF at the end of the file. False, with the system's
// reason in the journal's error, when it could not be written whole; the file
// then ends as it did before.
bool putrawline(RawJournal& journal, const QByteArray& text);
// Appends a batch's lines (each ended by CR LF already) in one write and hands
// them to the disk: once it returned true they survive the machine going down,
// and only then are they confirmed to their controller. On failure, with the
// reason in the journal's error, none of them is left in the file.
bool putrawbatch(RawJournal& journal, const QByteArray& lines);
// The journal's length now; -1 when it is not open.
qint64 rawJournalEnd(const RawJournal& journal);
// The length of `file` up to the end of its last line ended by a line feed.
qint64 lastWholeLineEnd(QFile& file);
// Closes the journal and deletes its file when it is then 0 bytes long.
void closerawjournal(RawJournal& journal);

} // namespace monitor
