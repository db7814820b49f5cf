/*
 * Reads and writes a sectioned key=value file as raw code-page bytes. Each call reads the whole
 * file again through readLines, so nothing is cached between calls. Reading goes through
 * getPrivStr, on which the text and number readers are built; writing goes through writePrivStr,
 * which edits the list of lines and replaces the file in one step. sectionOf and splitKey decide
 * what a line means for both directions, and names are compared trimmed and without case.
 */
#include "platform/runtime/profile.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace rt {

namespace {

// One line of the file, kept as raw bytes so that writing changes nothing else.
struct Line {
    QByteArray raw;
};

QList<QByteArray> readLines(const QString& path, bool* crlf = nullptr)
{
    QList<QByteArray> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray all = f.readAll();
    // One CRLF anywhere, or an empty file, selects CRLF. When the file cannot be opened the flag
    // is left alone, so the caller's initial value stands.
    if (crlf)
        *crlf = all.isEmpty() || all.contains("\r\n");
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf('\n', start);
        // A last line without a line feed still counts. "a\nb" gives two lines and "a\n" gives
        // one, with no empty line after it.
        if (nl < 0)
            nl = all.size();
        QByteArray line = all.mid(start, nl - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = nl + 1;
    }
    return lines;
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or a null array when the line opens no section.
QByteArray sectionOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return QByteArray();
}

bool splitKey(const QByteArray& line, QByteArray* key, QByteArray* value)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    // Only the first equals sign splits the line: "a=b=c" gives key a and value b=c. A line
    // without one is not a key.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString iniPath()
{
    return progPath(QString::fromLatin1(INIFILE));
}

int getPrivStr(const QString& section, const QString& key, const QString& def, QByteArray& buffer,
               int size, const QString& path)
{
    // The buffer only grows; a larger one keeps its size, and the bytes after the NUL keep what
    // they held.
    if (buffer.size() < size)
        buffer.resize(size);
    if (size <= 0)
        return 0;
    const QByteArray wantSection = encode(section);
    const QByteArray wantKey = encode(key);
    QByteArray value = encode(def).trimmed();
    bool inSection = false;
    bool found = false;
    for (const QByteArray& line : readLines(path)) {
        const QByteArray s = sectionOf(line);
        if (!s.isNull()) {
            if (found)
                break;
            inSection = sameName(s, wantSection);
            continue;
        }
        if (!inSection)
            continue;
        QByteArray k, v;
        if (splitKey(line, &k, &v) && sameName(k, wantKey)) {
            // The first matching key wins. A key present with an empty value also ends the search,
            // so it gives an empty text and not the default.
            value = v;
            found = true;
            break;
        }
    }
    // The size test keeps a value that is a single quote character from counting as its own pair.
    // The default passes through here too, so its quotes are removed as well.
    if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith('\'') && value.endsWith('\''))))
        value = value.mid(1, value.size() - 2);
    // One byte is held back for the NUL: a size of 80 copies at most 79 bytes.
    const QByteArray copied = cutRawBytes(value, size - 1);
    memcpy(buffer.data(), copied.constData(), copied.size());
    buffer[copied.size()] = '\0';
    return int(copied.size());
}

bool iniAcceptable(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

QString iniRefusedMessage()
{
    return QStringLiteral("輸入的內容含有換行或空字元﹐不能寫入設定檔﹗");
}

bool iniCheck(const QString& text)
{
    if (iniAcceptable(text))
        return true;
    prompter().beep();
    prompter().messageBox(iniRefusedMessage(), MB_OK | MB_ICONEXCLAMATION, QStringLiteral("提示"));
    return false;
}

bool writePrivStr(const QString& section, const QString& key, const QString& value, const QString& path)
{
    // Checked before the file is touched, so a refused text leaves it as it was.
    if (!iniAcceptable(section) || !iniAcceptable(key) || !iniAcceptable(value))
        return false;
    // A missing file is created with CRLF line ends, since readLines then leaves this value
    // unchanged.
    bool crlf = true;
    QList<QByteArray> lines = readLines(path, &crlf);
    const QByteArray wantSection = encode(section);
    const QByteArray wantKey = encode(key);
    const QByteArray newLine = wantKey + '=' + encode(value);

    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1;
    qsizetype keyLine = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray s = sectionOf(lines[i]);
        if (!s.isNull()) {
            if (inSection)
                break;
            if (sameName(s, wantSection)) {
                inSection = true;
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not move the insertion point, so a new key lands before the gap that
        // precedes the next section. With "[A]", "x=1", "", "[B]" the last filled line is 1 and
        // the key is inserted at index 2.
        if (!lines[i].trimmed().isEmpty())
            lastInSection = i;
        QByteArray k;
        if (splitKey(lines[i], &k, nullptr) && sameName(k, wantKey)) {
            keyLine = i;
            break;
        }
    }
    if (keyLine >= 0) {
        lines[keyLine] = newLine;
    } else if (sectionLine >= 0) {
        lines.insert(lastInSection + 1, newLine);
    } else {
        // A new section is set off by one blank line unless the file is empty or already ends with
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << '[' + wantSection + ']' << newLine;
    }

    const QByteArray eol = crlf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + eol;
    // QSaveFile writes to a temporary file and puts it in place on commit(). Each earlier return
    // therefore leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

QString iniText(const QString& section, const QString& key, int readSize, const QString& path)
{
    // One byte more than readSize, so a value of exactly readSize bytes still fits in front of the
    // NUL.
    QByteArray buffer(readSize + 1, ' ');
    buffer[readSize] = '\0';
    getPrivStr(section, key, QString(), buffer, readSize + 1, path);
    const qsizetype nul = buffer.indexOf('\0');
    return decode(nul >= 0 ? buffer.left(nul) : buffer).trimmed();
}

QString iniText80(const QString& section, const QString& key, const QString& path)
{
    QByteArray buffer(80, ' ');
    getPrivStr(section, key, QString(), buffer, 80, path);
    const qsizetype nul = buffer.indexOf('\0');
    return decode(nul >= 0 ? buffer.left(nul) : buffer).trimmed();
}

int zeroPadded(qint64 n, int width, char* out)
{
    // Twenty digits are enough for the largest unsigned 64-bit value.
    char digits[20];
    int count = 0;
    // Digits from the last, over the magnitude as unsigned: the lowest number has no positive twin.
    unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        digits[count++] = char('0' + m % 10);
        m /= 10;
    } while (m > 0);
    const int sign = n < 0 ? 1 : 0;
    // The sign and digits count towards the width: -42 at width 6 leaves 6 - 1 - 2 = 3 zeros and
    // gives "-00042". A number wider than the width is written in full.
    const int zeros = qMax(0, qMin(width, 20) - sign - count);
    char* p = out;
    if (sign)
        *p++ = '-';
    for (int i = 0; i < zeros; ++i)
        *p++ = '0';
    while (count > 0)
        *p++ = digits[--count];
    return int(p - out);
}

qint64 leadingNumber(const QString& text)
{
    qint64 n = 0;
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, so only ASCII passes. A sign is not a digit: "-5" gives 0.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 0x80; ++i) {
        // Tested before multiplying, so that n * 10 + 9 still fits in 64 bits. A longer run of
        // digits stops here and keeps the number read so far.
        if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        n = n * 10 + (text.at(i).unicode() - '0');
    }
    return n;
}

qint64 iniNumber(const QString& section, const QString& key, int readSize, const QString& path)
{
    return leadingNumber(iniText(section, key, readSize, path));
}

bool iniHas(const QString& section, const QString& key, const QString& path)
{
    QByteArray buffer(2, ' ');
    return getPrivStr(section, key, QString(), buffer, 2, path) > 0;
}

bool iniWrite(const QString& section, const QString& key, const QString& value, const QString& path)
{
    return writePrivStr(section, key, value, path);
}

} // namespace rt
