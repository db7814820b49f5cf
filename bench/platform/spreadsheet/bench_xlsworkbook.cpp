// The spreadsheet writer against its bare baseline, in the same run: a workbook
// of swipe records (8 columns: texts in Big5, Chinese and not, and a date) set
// cell by cell and saved, beside a plain loop that writes the same rows to the
// same file bytes (bare_ms, x_bare), and beside writing the finished bytes alone
// (floor_ms, x_floor); every file goes through a temporary file committed over
// the target. The run fails unless all three files hold the same bytes.
#include "platform/spreadsheet/xlsworkbook.h"

#include "platform/runtime/codepage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <benchmark/benchmark.h>

namespace {

struct Row {
    QString job, name, card, time, controller, door, department;
    QDate date;
};

QList<Row> swipeRows(int count)
{
    static const QString names[] = { QStringLiteral("張三豐  "), QStringLiteral("李小龍  "), QStringLiteral("陳大文  "),
        QStringLiteral("黃志明  ") };
    static const QString departments[] = { QStringLiteral("研發部            "), QStringLiteral("財務部            "),
        QStringLiteral("人力資源部        ") };
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows << Row { QStringLiteral("A%1").arg(i % 5000, 4, 10, QLatin1Char('0')).leftJustified(11, QLatin1Char(' ')),
            names[i % 4], QStringLiteral("%1").arg(100000 + i, 10, 10, QLatin1Char('0')),
            QStringLiteral("%1:%2").arg(7 + i % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(i % 8, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(i % 32, 4, 10, QLatin1Char('0')), departments[i % 3],
            QDate(2024, 3, 1).addDays(i % 31) };
    }
    return rows;
}

const QStringList header { QStringLiteral("用戶工號"), QStringLiteral("用戶姓名"), QStringLiteral("卡號"),
    QStringLiteral("日期"), QStringLiteral("時間"), QStringLiteral("控制器編號"), QStringLiteral("門號"),
    QStringLiteral("部門") };

spreadsheet::XlsWorkbook workbook(const QList<Row>& rows)
{
    spreadsheet::XlsWorkbook book;
    book.setHeaderRows(1);
    for (int c = 0; c < header.size(); ++c)
        book.setText(0, c, header.at(c));
    int r = 1;
    for (const Row& row : rows) {
        book.setText(r, 0, row.job);
        book.setText(r, 1, row.name);
        book.setText(r, 2, row.card);
        book.setDate(r, 3, row.date);
        book.setText(r, 4, row.time);
        book.setText(r, 5, row.controller);
        book.setText(r, 6, row.door);
        book.setText(r, 7, row.department);
        ++r;
    }
    for (int c = 0; c < header.size(); ++c)
        book.setColumnWidth(c, 20);
    return book;
}

// The floor: the very bytes the writer made, through a temporary file
// committed over the target. No writer of these rows can take less.
bool writeSameBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
        && file.commit();
}

// The bare baseline: the same rows to the same file bytes the plain way. Each
// row's records go straight into one buffer, text through the code page's
// table, and the buffer goes to a temporary file whenever it fills; the file's
// header and the worksheets' offsets, known only at the end, are written over
// their places last, before the file is committed over the target.
class Bare {
public:
    explicit Bare(const QString& path)
        : m_file(path)
        , m_buf(new char[kSize])
    {
    }
    bool write(const QList<Row>& rows, const QStringList& header);

private:
    static constexpr qsizetype kSize = 256 * 1024;
    static constexpr int kPerSheet = 16383; // data rows under the one header row
    void room(qsizetype n)
    {
        if (n > kSize - m_used)
            flush();
    }
    void flush()
    {
        m_ok = m_ok && m_file.write(m_buf.get(), m_used) == m_used;
        m_written += m_used;
        m_used = 0;
    }
    qint64 at() const { return m_written + m_used; }
    void u8(int v)
    {
        room(1);
        m_buf[m_used++] = char(v);
    }
    void u16(int v)
    {
        room(2);
        qToLittleEndian<quint16>(quint16(v), m_buf.get() + m_used);
        m_used += 2;
    }
    void u32(quint32 v)
    {
        room(4);
        qToLittleEndian<quint32>(v, m_buf.get() + m_used);
        m_used += 4;
    }
    void zeros(qint64 n)
    {
        for (; n > 0; --n)
            u8(0);
    }
    void text(const char* s)
    {
        while (*s)
            u8(*s++);
    }
    // A text cell's record at p; returns its size.
    int label(char* p, int row, int column, const QString& text);
    void fixedHead(const QList<quint32>& sheetOffsets, qint64 streamSize);
    QSaveFile m_file;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_used = 0;
    qint64 m_written = 0;
    bool m_ok = true;
    const quint32* m_table = rt::codePageTable(rt::CodePage::Big5);
};

int Bare::label(char* p, int row, int column, const QString& text)
{
    qToLittleEndian<quint16>(0x0204, p);
    qToLittleEndian<quint16>(quint16(row), p + 4);
    qToLittleEndian<quint16>(quint16(column), p + 6);
    qToLittleEndian<quint16>(15, p + 8);
    char* out = p + 12;
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (n + 1 > 255)
                break;
            out[n++] = char(u);
            continue;
        }
        if (c.isSurrogate()) { // beyond the table: the conversion itself
            const QByteArray e = rt::cutRawBytes(QStringEncoder("Big5").encode(text), 255);
            std::memcpy(out, e.constData(), size_t(e.size()));
            n = int(e.size());
            break;
        }
        const quint32 code = m_table[u];
        const int width = int((code >> 16) & 0xFF);
        if (n + width > 255)
            break;
        if (width == 2)
            out[n++] = char(code >> 8);
        out[n++] = char(code);
    }
    qToLittleEndian<quint16>(quint16(8 + n), p + 2);
    qToLittleEndian<quint16>(quint16(n), p + 10);
    return 12 + n;
}

// The allocation table's sectors and the sectors that list them beyond the
// header's 109, for a stream of `streamSectors` and one directory sector.
std::pair<qint64, qint64> tableSectors(qint64 streamSectors)
{
    for (qint64 fat = 1;; ++fat) {
        const qint64 difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        if (fat * 128 >= streamSectors + 1 + fat + difat)
            return { fat, difat };
    }
}

// The compound document's header and the workbook globals, at the file's start.
void Bare::fixedHead(const QList<quint32>& sheetOffsets, qint64 streamSize)
{
    const qint64 streamSectors = (streamSize + 511) / 512;
    const auto [fat, difat] = tableSectors(streamSectors);
    const auto bof = [this](int type) { u16(0x0809), u16(8), u16(0x0500), u16(type), u16(0x0DBB), u16(0x07CC); };
    for (int v : { 0xCFD0, 0xE011, 0xB1A1, 0xE11A })
        u16(v);
    zeros(16);
    for (int v : { 0x3E, 3, 0xFFFE, 9, 6, 0, 0, 0 })
        u16(v);
    for (quint32 v : { 0u, quint32(fat), quint32(streamSectors), 0u, 4096u, 0xFFFFFFFEu, 0u,
             difat > 0 ? quint32(streamSectors + 1 + fat) : 0xFFFFFFFEu, quint32(difat) })
        u32(v);
    for (int i = 0; i < 109; ++i)
        u32(i < fat ? quint32(streamSectors + 1 + i) : 0xFFFFFFFFu);
    bof(0x0005);
    for (int v : { 0x0042, 2, 950, 0x003D, 18, 0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258 })
        u16(v);
    for (int i = 0; i < 4; ++i) {
        for (int v : { 0x0031, 20, 200, 0, 0x7FFF, 400, 0 })
            u16(v);
        for (int v : { 0, 0, 136, 0, 5 })
            u8(v);
        text("Arial");
    }
    for (int v : { 0x041E, 13, 164 })
        u16(v);
    u8(10);
    text("yyyy/mm/dd");
    for (int i = 0; i < 17; ++i) {
        for (int v : { 0x00E0, 16, 0, i == 16 ? 164 : 0, i < 15 ? 0xFFF5 : 0x0001, 0x0020 })
            u16(v);
        u32(0x20C0);
        u32(0);
    }
    for (int k = 0; k < sheetOffsets.size(); ++k) {
        const QByteArray name = "Sheet" + QByteArray::number(k + 1);
        u16(0x0085);
        u16(int(7 + name.size()));
        u32(sheetOffsets.at(k));
        u8(0);
        u8(0);
        u8(int(name.size()));
        text(name.constData());
    }
    u16(0x000A);
    u16(0);
}

bool Bare::write(const QList<Row>& rows, const QStringList& header)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const int sheets = std::max<int>(1, int((rows.size() + kPerSheet - 1) / kPerSheet));
    QList<quint32> offsets(sheets, 0);
    fixedHead(offsets, 0); // the places, filled in at the end
    const qint64 headSize = at();
    const QDate epoch(1899, 12, 30);
    for (int k = 0; k < sheets; ++k) {
        offsets[k] = quint32(at() - 512);
        const qsizetype first = qsizetype(k) * kPerSheet;
        const int count = int(std::min<qsizetype>(kPerSheet, rows.size() - first));
        for (int v : { 0x0809, 8, 0x0500, 0x0010, 0x0DBB, 0x07CC, 0x0200, 10, 0, count + 1, 0, 8, 0 })
            u16(v);
        for (int c = 0; c < 8; ++c) {
            for (int v : { 0x007D, 12, c, c, 20 * 256, 15, 0, 0 })
                u16(v);
        }
        room(8 * 267);
        for (int c = 0; c < 8; ++c)
            m_used += label(m_buf.get() + m_used, 0, c, header.at(c));
        for (int i = 0; i < count; ++i) {
            const Row& r = rows.at(first + i);
            const int row = i + 1;
            room(7 * 267 + 18);
            char* p = m_buf.get() + m_used;
            p += label(p, row, 0, r.job);
            p += label(p, row, 1, r.name);
            p += label(p, row, 2, r.card);
            qToLittleEndian<quint16>(0x0203, p);
            qToLittleEndian<quint16>(14, p + 2);
            qToLittleEndian<quint16>(quint16(row), p + 4);
            qToLittleEndian<quint16>(3, p + 6);
            qToLittleEndian<quint16>(16, p + 8);
            const double days = double(epoch.daysTo(r.date));
            quint64 bits;
            std::memcpy(&bits, &days, 8);
            qToLittleEndian<quint64>(bits, p + 10);
            p += 18;
            p += label(p, row, 4, r.time);
            p += label(p, row, 5, r.controller);
            p += label(p, row, 6, r.door);
            p += label(p, row, 7, r.department);
            m_used = p - m_buf.get();
        }
        for (int v : { 0x023E, 10, k == 0 ? 0x06B6 : 0x00B6, 0, 0, 0x40, 0, 0x000A, 0 })
            u16(v);
    }
    const qint64 streamSize = std::max<qint64>(at() - 512, 4096);
    zeros(512 + (streamSize + 511) / 512 * 512 - at());
    const qint64 streamSectors = (streamSize + 511) / 512;
    // The directory: the root, the stream, two empty entries.
    for (int e = 0; e < 4; ++e) {
        const QString name = e == 0 ? QStringLiteral("Root Entry") : e == 1 ? QStringLiteral("Book") : QString();
        for (int i = 0; i < 32; ++i)
            u16(i < name.size() ? name.at(i).unicode() : 0);
        u16(name.isEmpty() ? 0 : int(2 * (name.size() + 1)));
        u8(e == 0 ? 5 : e == 1 ? 2 : 0);
        u8(e < 2 ? 1 : 0);
        u32(0xFFFFFFFFu);
        u32(0xFFFFFFFFu);
        u32(e == 0 ? 1 : 0xFFFFFFFFu);
        zeros(36);
        u32(e == 0 ? 0xFFFFFFFEu : 0);
        u32(e == 1 ? quint32(streamSize) : 0);
        u32(0);
    }
    // The allocation table and the sectors that list it beyond the header's 109.
    const auto [fat, difat] = tableSectors(streamSectors);
    for (qint64 i = 1; i < streamSectors; ++i)
        u32(quint32(i));
    u32(0xFFFFFFFEu);
    u32(0xFFFFFFFEu);
    for (qint64 i = 0; i < fat; ++i)
        u32(0xFFFFFFFDu);
    for (qint64 i = 0; i < difat; ++i)
        u32(0xFFFFFFFCu);
    for (qint64 i = streamSectors + 1 + fat + difat; i < fat * 128; ++i)
        u32(0xFFFFFFFFu);
    for (qint64 d = 0; d < difat; ++d) {
        for (qint64 k = 0; k < 127; ++k) {
            const qint64 f = 109 + d * 127 + k;
            u32(f < fat ? quint32(streamSectors + 1 + f) : 0xFFFFFFFFu);
        }
        u32(d + 1 < difat ? quint32(streamSectors + 1 + fat + d + 1) : 0xFFFFFFFEu);
    }
    flush();
    // The header and the globals again, now with the sizes and offsets.
    m_written = 0;
    fixedHead(offsets, streamSize);
    if (at() != headSize || !m_file.seek(0))
        return false;
    flush();
    return m_ok && m_file.commit();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeWorkbook(benchmark::State& state)
{
    const int cells = int(state.range(0));
    const QList<Row> rows = swipeRows(cells / 8);
    const QByteArray same = workbook(rows).bytes();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program.xls"));
    const QString bare = dir.filePath(QStringLiteral("bare.xls"));
    const QString floor = dir.filePath(QStringLiteral("floor.xls"));
    double programSeconds = 0;
    double bareSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool written = workbook(rows).saveAs(program);
        const double p = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const bool bareWritten = Bare(bare).write(rows, header);
        const double b = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const bool copied = writeSameBytes(floor, same);
        const double f = double(t.nsecsElapsed()) / 1e9;
        if (!written || !bareWritten || !copied) {
            state.SkipWithError("a file could not be written");
            return;
        }
        state.SetIterationTime(p);
        programSeconds += p;
        bareSeconds += b;
        floorSeconds += f;
    }
    if (contents(program) != same || contents(bare) != same) {
        state.SkipWithError("the bare baseline did not write the program's bytes");
        return;
    }
    const double n = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * cells);
    state.SetBytesProcessed(state.iterations() * same.size());
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1000 / n);
    state.counters["x_bare"] = benchmark::Counter(bareSeconds > 0 ? programSeconds / bareSeconds : 0);
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1000 / n);
    state.counters["x_floor"] = benchmark::Counter(floorSeconds > 0 ? programSeconds / floorSeconds : 0);
}
BENCHMARK(writeWorkbook)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
