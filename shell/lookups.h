#pragma once

#include "platform/runtime/database.h"

#include <QList>
#include <QString>

namespace shell {

// A text and the key it stands for, as a list box offers them.
struct NamedCode {
    QString text;
    QString code;
};
// The shifts (`planwork`) in stored order: description and shift.
QList<NamedCode> shiftChoices();

// One of the three lookup lists and its editor's texts.
struct LookupDef {
    QString screen; // xueli, zhiwu, rylb
    QString form; // frmXueli ...
    QString table;
    QString field;
    QString caption;
    QString label;
    QString duplicateMessage;
};
// The def of a lookup screen by name; nullptr for another name.
const LookupDef* lookupDef(const QString& screen);
const QList<LookupDef>& lookupDefs();

// A lookup list's rows in stored order (rows marked deleted hidden).
class LookupList {
public:
    struct Entry {
        qint64 recno = 0;
        QString value;
    };
    enum class Outcome {
        Stored, // the value is in the list
        Emptied, // the value was empty: the row is gone (a new row was never added)
        Duplicate, // the value already exists: the row is gone
        Failed, // another failure: nothing changed
    };

    explicit LookupList(const LookupDef& def);
    QList<Entry> entries(rt::EngineError* error = nullptr) const;

    // Commits the edit of a row (recno 0: a new row) in the editor's steps: an
    // empty value deletes the row; a value that already exists in the list is
    // refused and the refused row deleted; any other failure changes nothing.
    // `recno` receives the row's record number when it is stored.
    Outcome commit(qint64* recno, const QString& value, rt::EngineError* error = nullptr);
    bool remove(qint64 recno, rt::EngineError* error = nullptr);

private:
    LookupDef m_def;
};

} // namespace shell
