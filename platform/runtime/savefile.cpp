#include "platform/runtime/savefile.h"

#include <cerrno>

namespace rt {

namespace {
// Writes go to the file in pieces of this size, each checked whole.
constexpr qsizetype kPiece = 256 * 1024;
} // namespace

WholeFile::WholeFile(const QString& path)
    : m_file(path)
{
}

WholeFile::~WholeFile()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool WholeFile::open()
{
    // Unbuffered: the size each write reports is what reached the file.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(m_file.errorString());
        return false;
    }
    m_buffer.reserve(kPiece);
    return true;
}

void WholeFile::fail(const QString& why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool WholeFile::flush()
{
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

bool WholeFile::writeOut(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    qsizetype done = 0;
    while (done < size) {
        errno = 0;
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0) {
            fail(errno != 0 ? qt_error_string(errno) : m_file.errorString());
            return false;
        }
        done += qsizetype(n);
        // A short write leaves the reason in errno; without one the rest is tried
        // again, so that a disk that merely took part of it is told apart from a full one.
        if (done < size && errno != 0 && errno != EINTR && errno != EAGAIN) {
            fail(qt_error_string(errno));
            return false;
        }
    }
    return true;
}

bool WholeFile::write(const char* data, qsizetype size)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen()) {
        fail(QStringLiteral("The file is not open"));
        return false;
    }
    // A piece as large as the buffer goes out as it is, without a copy, after
    // what the buffer holds.
    if (size >= kPiece)
        return (m_buffer.isEmpty() || flush()) && writeOut(data, size);
    while (size > 0) {
        const qsizetype room = kPiece - m_buffer.size();
        const qsizetype take = qMin(room, size);
        m_buffer.append(data, take);
        data += take;
        size -= take;
        if (m_buffer.size() >= kPiece && !flush())
            return false;
    }
    return true;
}

bool WholeFile::commit()
{
    if (m_failed)
        return false;
    if (!m_file.isOpen()) {
        fail(QStringLiteral("The file is not open"));
        return false;
    }
    if (!flush())
        return false;
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

} // namespace rt
