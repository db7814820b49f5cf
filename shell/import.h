#pragma once

#include "platform/runtime/database.h"

#include <QString>
#include <functional>

namespace shell {

// Longest line of an import file, in bytes of the code page; a longer line is skipped.
inline constexpr int kImportLineBytes = 254;

// One line of a personnel import file: the name before the first TAB, the job
// number after it (further TABs stay in it), both without leading and trailing
// blanks. False when the line has no TAB, the name is empty, or the name or the
// job number holds a control character (other than the job number's TABs).
bool parseImportLine(const QString& line, QString* name, QString* jobNumber);

// The text of an import file: UTF-8 when the bytes are valid UTF-8 (with or
// without a byte-order mark), else the installation's code page (Big5). One
// entry per line, without its line end; `bad` is true for a line that does not
// decode in the code page.
struct ImportText {
    QStringList lines;
    QList<bool> bad;
    bool utf8 = false;
};
ImportText decodeImportText(const QByteArray& bytes);

struct ImportOutcome {
    enum Status { Done, Missing, CannotOpen, WriteFailed };
    Status status = Done;
    int added = 0; // rows added to `customer` (each one committed)
    QList<int> skipped; // the lines (from 1) that could not be used; blank lines are not among them
    int failedLine = 0; // WriteFailed: the line (from 1) whose row could not be added; 0: none could be stored
    rt::EngineError error;
};

// Adds one `customer` row per usable line of the file: the automatic numbering
// runs first, then the row is added with the name cut to 8 and the job number
// to 11 bytes; each row stands or falls alone. `progress` hears the count after
// each row. Stops at the first row that cannot be added; the rows before it stay.
ImportOutcome importPersons(const QString& path, const std::function<void(int added)>& progress = {});

// The sample file's path: Example1.txt in the program's folder.
QString samplePath();
// Writes the sample (three persons, in the code page, lines ended by CR LF),
// replacing an existing file; false with the reason when it cannot be written.
bool writeSampleFile(const QString& path, QString* error = nullptr);

} // namespace shell
