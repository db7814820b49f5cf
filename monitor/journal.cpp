#include "monitor/journal.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/diskwrite.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace monitor {

namespace {

int digitValue(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

int twoDigits(const QString& s, int pos)
{
    const int a = digitValue(s.at(pos));
    const int b = digitValue(s.at(pos + 1));
    return (a < 0 || b < 0) ? -1 : a * 10 + b;
}

QString doorNumber(int controller, int slot)
{
    const int n = 4 * controller + slot;
    if (n < 0 || n > 9999)
        return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    const char16_t digits[] = { char16_t(u'0' + n / 1000), char16_t(u'0' + n / 100 % 10), char16_t(u'0' + n / 10 % 10),
        char16_t(u'0' + n % 10) };
    return QString(reinterpret_cast<const QChar*>(digits), 4);
}

struct EventTag {
    const char* tag;
    const char16_t* text;
    bool hasDoor;
};

// Tags of the events of a door (door = the digit) or of the controller as a whole.
const EventTag kEventTags[] = {
    { "!CLRALARM!", u"清除報警", false },
    { "!ALMALARM!", u"防撬報警", false },
    { "!PASSWORD!", u"密碼開門", true },
    { "!DURESSIN!", u"脅迫密碼開門", true },
    { "!DOOR-ALM!", u"闖入報警", true },
    { "!OPEN-ALM!", u"不關門報警", true },
    { "!BOTTONOP!", u"按鈕開門", true },
    { "!FIRE-ALM!", u"火警報警", true },
};

// A software opening's digit: door slot (-1 none) and kind.
struct SoftOpen {
    int slot;
    const char16_t* text;
};
const SoftOpen kSoftOpen[] = {
    { 0, u"軟件限時開門" },
    { 1, u"軟件限時開門" },
    { 0, u"軟件永遠開門" },
    { 1, u"軟件永遠開門" },
    { -1, u"軟件緊急開門" },
    { 2, u"軟件限時開門" },
    { 3, u"軟件限時開門" },
    { 2, u"軟件永遠開門" },
    { 3, u"軟件永遠開門" },
};

} // namespace

QString cardEventText(QChar type)
{
    static const char16_t* const texts[]
        = { u"正常打卡", u"首卡常開", u"潛回禁止", u"未註冊卡", u"過期無效", u"時區之外", u"打卡+密碼", u"黑卡記錄" };
    const int t = digitValue(type);
    return (t >= 0 && t <= 7) ? QString::fromUtf16(texts[t]) : QString();
}

std::optional<DecodedRecord> decoderawrecord(const QString& controller, const QString& line)
{
    std::optional<DecodedRecord> d = decodeRecordWithoutLocalTime(controller, line);
    if (d)
        d->dateTime = QDateTime(d->date, QTime(d->time.left(2).toInt(), d->time.mid(3, 2).toInt(), 0));
    return d;
}

std::optional<DecodedRecord> decodeRecordWithoutLocalTime(const QString& controller, const QString& line)
{
    if (line.size() < kRecordLength)
        return std::nullopt; // fails the digit test of the time
    const QString r = line.left(kRecordLength);
    const QChar type = r.at(0);
    const bool card = type >= QLatin1Char('0') && type <= QLatin1Char('7');
    if (!card && type != QLatin1Char('9'))
        return std::nullopt;
    const int yy = twoDigits(r, 12);
    const int mm = twoDigits(r, 14);
    const int dd = twoDigits(r, 16);
    const QDate date = (yy < 0 || mm < 0 || dd < 0) ? QDate() : QDate(2000 + yy, mm, dd);
    if (!date.isValid())
        return std::nullopt;
    const int hh = twoDigits(r, 18);
    const int mi = twoDigits(r, 20);
    if (hh < 0 || mi < 0 || hh > 23 || mi > 59)
        return std::nullopt;

    DecodedRecord d;
    d.type = QString(type);
    d.cardOrTag = r.mid(2, 10);
    d.date = date;
    d.time = r.mid(18, 2) + QLatin1Char(':') + r.mid(20, 2);
    const int ctl = controller.trimmed().toInt();
    const int digit = digitValue(r.at(1));
    if (card) {
        d.kind = RecordKind::Card;
        d.readerDigit = QString(r.at(1));
        d.eventText = cardEventText(type);
        if (digit >= 0) {
            d.door = doorNumber(ctl, digit / 2);
            d.direction = (digit % 2 == 0) ? QStringLiteral("進門") : QStringLiteral("出門");
        }
        return d;
    }
    d.kind = RecordKind::Event;
    const QByteArray tag = d.cardOrTag.toLatin1();
    if (tag == "!SOFTOPEN!" && digit >= 0 && digit <= 8) {
        d.eventText = QString::fromUtf16(kSoftOpen[digit].text);
        if (kSoftOpen[digit].slot >= 0)
            d.door = doorNumber(ctl, kSoftOpen[digit].slot);
        return d;
    }
    for (const EventTag& e : kEventTags) {
        if (tag == e.tag) {
            d.eventText = QString::fromUtf16(e.text);
            if (e.hasDoor && digit >= 0)
                d.door = doorNumber(ctl, digit);
            return d;
        }
    }
    // A tag (or software-opening digit) this system has no text for: kept with
    // an empty text, at the door its digit names.
    if (digit >= 0)
        d.door = doorNumber(ctl, digit);
    return d;
}

QString rawJournalFolder()
{
    return rt::progPath(QStringLiteral("raw"));
}

QString rawJournalFileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QString rawJournalPath(const QDate& day)
{
    return rt::progPath(QStringLiteral("raw/") + rawJournalFileName(day));
}

qint64 lastWholeLineEnd(QFile& file)
{
    const qint64 size = file.size();
    constexpr qint64 kChunk = 4096;
    qint64 end = size;
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - kChunk);
        if (!file.seek(start))
            return size;
        const QByteArray chunk = file.read(end - start);
        const qsizetype lf = chunk.lastIndexOf('\n');
        if (lf >= 0)
            return start + lf + 1;
        end = start;
    }
    return 0;
}

RawJournal::RawJournal() = default;
RawJournal::~RawJournal() = default;
RawJournal::RawJournal(RawJournal&&) noexcept = default;
RawJournal& RawJournal::operator=(RawJournal&&) noexcept = default;

bool RawJournal::isOpen() const
{
    return file && file->isOpen();
}

namespace {

qint64 endOf(int fd)
{
    struct stat st { };
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Makes the folder; 0, or the system's error code of what stands in the way.
int makeFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        return 0;
    if (QFileInfo(folder).exists())
        return ENOTDIR;
    // The last step tried once more, for its reason.
    return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 ? 0 : errno;
}

bool notOpen(RawJournal& journal)
{
    if (journal.isOpen())
        return false;
    if (journal.error.isEmpty())
        journal.error = QStringLiteral("原始數據文件沒有打開");
    return true;
}

// Appends the bytes (and syncs them); on failure whatever part of them got out
// is taken back, so that the file ends as it did before, and the journal's
// error says why.
bool append(RawJournal& journal, const QByteArray& bytes, bool sync)
{
    if (notOpen(journal))
        return false;
    const int fd = journal.file->handle();
    const qint64 at = endOf(fd);
    qint64 written = 0;
    QString why;
    bool ok = rt::writeAll(fd, bytes.constData(), bytes.size(), &written, &why);
    if (ok && sync)
        ok = rt::syncFile(fd, journal.name, &why);
    if (ok)
        return true;
    journal.error = why;
    if ((written > 0 || sync) && (at < 0 || ::ftruncate(fd, at) != 0))
        journal.error += QStringLiteral("﹔寫入一半的行未能刪除﹕") + qt_error_string(errno);
    return false;
}

} // namespace

RawJournal openrawjournal()
{
    RawJournal j;
    const QString folder = rawJournalFolder();
    if (const int code = makeFolder(folder)) {
        j.error = QStringLiteral("無法建立文件夾 %1﹕%2").arg(QDir::toNativeSeparators(folder), qt_error_string(code));
        return j;
    }
    j.name = rawJournalPath(rt::clock().now().date());
    j.file = std::make_unique<QFile>(j.name);
    // Opened for appending: every write lands at the end of the file as it is
    // then, never over lines that are already there.
    if (!j.file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        j.error = j.file->errorString();
        return j;
    }
    // A writer that was stopped in the middle of a line left a line without its
    // end: it is cut off, so that the next controller line stands on its own.
    const qint64 whole = lastWholeLineEnd(*j.file);
    if (whole != j.file->size() && ::ftruncate(j.file->handle(), whole) != 0) {
        j.error = qt_error_string(errno);
        j.file->close();
    }
    return j;
}

qint64 rawJournalEnd(const RawJournal& journal)
{
    return journal.isOpen() ? endOf(journal.file->handle()) : -1;
}

bool putrawline(RawJournal& journal, const QByteArray& text)
{
    return append(journal, text + "\r\n", false);
}

bool putrawbatch(RawJournal& journal, const QByteArray& lines)
{
    return append(journal, lines, true);
}

void closerawjournal(RawJournal& journal)
{
    if (!journal.file)
        return;
    journal.file->close();
    if (QFileInfo(journal.name).exists() && QFileInfo(journal.name).size() == 0)
        QFile::remove(journal.name);
    journal.file.reset();
}

} // namespace monitor
