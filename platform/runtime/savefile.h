#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace rt {

// A file written whole or not at all. The bytes go to a temporary file beside
// the target; every write is checked, so a short write (a full disk, a file-size
// limit) fails the file; only commit() replaces the target, and until then a file
// of that name stays exactly as it was.
//
//   rt::WholeFile file(path);
//   if (!file.open() || !file.write(bytes) || !file.commit())
//       tell(file.errorString());
class WholeFile {
public:
    explicit WholeFile(const QString& path);
    ~WholeFile(); // without a commit the temporary file is removed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool open();
    // Appends bytes; false once any write has failed (the file is then given up).
    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Writes what is buffered and replaces the target. False when any step failed.
    bool commit();
    bool failed() const { return m_failed; }
    // Why the file could not be written (empty while nothing failed).
    QString errorString() const { return m_error; }

private:
    bool flush();
    bool writeOut(const char* data, qsizetype size);
    void fail(const QString& why);

    QSaveFile m_file;
    QByteArray m_buffer;
    QString m_error;
    bool m_failed = false;
};

} // namespace rt
