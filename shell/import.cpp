#include "shell/import.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/progfolder.h"
#include "shell/numbering.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace shell {

namespace {

QString trimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && s.at(to - 1) == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

// The lines of a text (bytes or characters), without their line ends.
template <typename Text> QList<Text> linesOf(const Text& text)
{
    QList<Text> lines = text.split('\n');
    // A final line end leaves no line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (Text& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

} // namespace

bool parseImportLine(const QString& line, QString* name, QString* jobNumber)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    const QString n = trimBlanks(line.left(tab));
    if (n.isEmpty())
        return false;
    // A file of NUL or other control bytes is no list of persons.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const bool keptTab = c == QLatin1Char('\t') && i >= tab; // the separator and the job number's TABs
        if (c.category() == QChar::Other_Control && !keptTab)
            return false;
    }
    *name = n;
    *jobNumber = trimBlanks(line.mid(tab + 1));
    return true;
}

ImportText decodeImportText(const QByteArray& bytes)
{
    ImportText out;
    QByteArray body = bytes;
    bool utf8 = false;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        utf8 = true;
    } else {
        bool ascii = true;
        for (const char c : body)
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii) {
            QStringDecoder probe(QStringDecoder::Utf8);
            const QString text = probe.decode(body);
            utf8 = !probe.hasError() && !text.contains(QChar::ReplacementCharacter);
        }
    }
    out.utf8 = utf8;
    // Neither code page uses the line-feed byte inside a character, so a file
    // that decodes cleanly is cut into lines afterwards; one with bad bytes is
    // cut before its lines are decoded, so that a bad line spoils only itself.
    if (!utf8) {
        QStringDecoder whole("Big5");
        const QString text = whole.isValid() ? QString(whole.decode(body)) : QString();
        if (whole.isValid() && !whole.hasError() && !text.contains(QChar::ReplacementCharacter)) {
            out.lines = linesOf(text);
            out.bad = QList<bool>(out.lines.size(), false);
            return out;
        }
    }
    for (const QByteArray& raw : linesOf(body)) {
        if (utf8) {
            out.lines << QString::fromUtf8(raw);
            out.bad << false;
            continue;
        }
        QStringDecoder dec("Big5");
        QString text = dec.isValid() ? QString(dec.decode(raw)) : rt::decode(raw);
        const bool bad = dec.hasError() || text.contains(QChar::ReplacementCharacter);
        out.lines << text;
        out.bad << bad;
    }
    return out;
}

ImportOutcome importPersons(const QString& path, const std::function<void(int)>& progress)
{
    ImportOutcome out;
    if (!QFileInfo(path).isFile()) {
        out.status = ImportOutcome::Missing;
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.status = ImportOutcome::CannotOpen;
        return out;
    }
    const ImportText text = decodeImportText(file.readAll());
    file.close();

    // One transaction for the whole file, not one disk flush per person. The
    // numbering and the keys are worked out once for the file and kept up to
    // date row by row, so the import costs the same for every line; a row that
    // fails leaves nothing behind, and the rows before it are kept.
    rt::Transaction whole;
    Numbering numbering(QStringLiteral("customer"));
    rt::BulkInsert insert(QStringLiteral("customer"), { QStringLiteral("用户姓名"), QStringLiteral("用户工号") });
    auto failed = [&](int line, const rt::EngineError& error) {
        out.status = ImportOutcome::WriteFailed;
        out.failedLine = line;
        out.error = error;
        if (out.error.ok()) {
            out.error.number = rt::ERR_OTHER;
            out.error.text = rt::Database::db().lastError().text();
        }
        if (!insert.commit() || !whole.commit())
            out.added = 0;
        return out;
    };
    if (!numbering.ok())
        return failed(0, numbering.error());
    if (!insert.ok())
        return failed(0, insert.error());
    for (int i = 0; i < text.lines.size(); ++i) {
        const QString& line = text.lines.at(i);
        if (trimBlanks(line).isEmpty())
            continue;
        QString name, jobNumber;
        if (text.bad.at(i) || rt::byteWidth(line) > kImportLineBytes || !parseImportLine(line, &name, &jobNumber)) {
            out.skipped << i + 1;
            continue;
        }
        rt::EngineError error;
        const NumberingOutcome found = numbering.next();
        NumberingOutcome before = found;
        before.value1 = numbering.stored();
        if (!numbering.store(found, &error))
            return failed(i + 1, error);
        insert.bind(0, rt::cutBytes(name, 8));
        insert.bind(1, rt::cutBytes(jobNumber, 11));
        if (!insert.insert(&error)) {
            numbering.store(before); // the failed row's numbering goes with it
            return failed(i + 1, error);
        }
        numbering.added(insert.lastKey());
        ++out.added;
        if (progress)
            progress(out.added);
    }
    rt::EngineError error;
    QString why;
    if (!insert.commit(&error) || !whole.commit(&why)) {
        out.status = ImportOutcome::WriteFailed;
        out.failedLine = 0;
        out.added = 0;
        out.error = error;
        if (out.error.ok()) {
            out.error.number = rt::ERR_OTHER;
            out.error.text = why;
        }
    }
    return out;
}

QString samplePath()
{
    return rt::joinPath(rt::programFolder(), QStringLiteral("Example1.txt"));
}

bool writeSampleFile(const QString& path, QString* error)
{
    const QString text = QStringLiteral("張三\tA00001\r\n李四\tA00002\r\n王五\tA00003\r\n");
    QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rt::encode(text)) < 0 || !file.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace shell
