#pragma once

#include <QString>

namespace rt {

// A multi-row change like Transaction (nested ones become savepoints of the
// outer one), whose commit says why it failed: the writes of a transaction
// reach the disk only at its end, so a full disk or a file-size limit shows
// there, and a job that reports a failed write must be able to name it.
//
//   rt::ReasonedTransaction tx;
//   ... statements ...
//   QString why;
//   if (!tx.commit(&why)) tell(why);
class ReasonedTransaction {
public:
    ReasonedTransaction();
    ~ReasonedTransaction(); // without a commit everything since construction is taken back
    ReasonedTransaction(const ReasonedTransaction&) = delete;
    ReasonedTransaction& operator=(const ReasonedTransaction&) = delete;

    // False when the transaction could not be begun; `why` then tells why.
    bool active() const { return m_active; }
    const QString& beginError() const { return m_beginError; }
    // Keeps the changes. On failure they are taken back and `why` holds the engine's reason.
    bool commit(QString* why = nullptr);
    void rollback();

private:
    QString m_name;
    QString m_beginError;
    bool m_active = false;
};

} // namespace rt
