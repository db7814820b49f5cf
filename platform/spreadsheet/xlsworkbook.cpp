/*
 * Builds a BIFF5 workbook inside a compound document and writes it to a byte array or a file. The
 * setters turn each value into a finished record at once and append it to blocks of memory, while
 * runs note which row the records belong to. write() sends those records out as they stand, or
 * sorts them and sets their rows anew, spreading the data rows over worksheets and repeating the
 * header rows on each. Sizes are worked out before the first byte goes out, because early records
 * name later positions. The first error a setter notes makes write() fail.
 */
#include "platform/spreadsheet/xlsworkbook.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/savefile.h"

#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace spreadsheet {

namespace {

// BIFF5 record types.
constexpr int kBof = 0x0809;
constexpr int kEof = 0x000A;
constexpr int kCodepage = 0x0042;
constexpr int kWindow1 = 0x003D;
constexpr int kFont = 0x0031;
constexpr int kFormat = 0x041E;
constexpr int kXf = 0x00E0;
constexpr int kBoundsheet = 0x0085;
constexpr int kDimensions = 0x0200;
constexpr int kColinfo = 0x007D;
constexpr int kLabel = 0x0204;
constexpr int kNumber = 0x0203;
constexpr int kWindow2 = 0x023E;

constexpr int kGeneralXf = 15; // the first cell format after the 15 style formats
constexpr int kDateXf = 16;
// Date cells show as the screens show dates, whatever the reader's locale would
// make of a built-in date format: a number format of the workbook's own.
constexpr int kDateFormat = 164; // the first index free for a workbook's formats
constexpr char kDateFormatCode[] = "yyyy/mm/dd";
constexpr int kMaxTextBytes = 255;

// Sizes of the records every worksheet has, header included.
constexpr qint64 kBofSize = 4 + 8;
constexpr qint64 kDimensionsSize = 4 + 10;
constexpr qint64 kColinfoSize = 4 + 12;
constexpr qint64 kWindow2Size = 4 + 10;
constexpr qint64 kEofSize = 4;
constexpr qint64 kLabelHead = 4 + 8; // before the text bytes
constexpr qint64 kNumberSize = 4 + 14;

// The compound document.
constexpr quint32 kFree = 0xFFFFFFFFu;
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFatSector = 0xFFFFFFFDu;
constexpr quint32 kDifatSector = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr qint64 kSector = 512;
constexpr qint64 kIdsPerSector = kSector / 4;
constexpr int kHeaderFatIds = 109;
// A stream below this size would belong in the mini stream; padding keeps the
// whole workbook in ordinary sectors.
constexpr qint64 kMiniCutoff = 4096;
// Readers keep offsets and sizes in signed 32 bits; nothing larger is written.
constexpr qint64 kMaxFileSize = std::numeric_limits<qint32>::max();

inline void put16(char* p, int v)
{
    qToLittleEndian<quint16>(quint16(v), p);
}

// Little-endian record bytes, gathered in a buffer of its own and handed to the
// sink a piece at a time.
template <class Sink> class Emitter {
public:
    explicit Emitter(Sink& sink)
        : m_sink(sink)
        , m_store(new char[kSize])
        , m_buf(m_store.get())
    {
    }
    void u8(int v)
    {
        room(1);
        m_buf[m_used++] = char(v & 0xFF);
    }
    void u16(int v)
    {
        room(2);
        put16(m_buf + m_used, v);
        m_used += 2;
    }
    void u32(quint32 v)
    {
        room(4);
        qToLittleEndian<quint32>(v, m_buf + m_used);
        m_used += 4;
    }
    void header(int type, int size)
    {
        u16(type);
        u16(size);
    }
    // A large piece goes to the sink as it is, without a copy.
    void bytes(const char* data, qsizetype size)
    {
        // Buffered bytes must reach the sink before a large piece does, or the two would change
        // places. A piece under kDirect (64 KiB) is sure to fit the 256 KiB buffer once that is
        // flushed.
        if (size > kSize - m_used || size >= kDirect)
            flush();
        if (size >= kDirect) {
            m_ok = m_ok && m_sink.write(data, size);
            return;
        }
        std::memcpy(m_buf + m_used, data, size_t(size));
        m_used += size;
    }
    void zeros(qint64 count)
    {
        while (count > 0) {
            room(1);
            const qint64 n = std::min<qint64>(count, kSize - m_used);
            std::memset(m_buf + m_used, 0, size_t(n));
            m_used += n;
            count -= n;
        }
    }
    // A cell record as stored, with the row it has on this worksheet.
    void cell(const char* record, int size, int row)
    {
        // Only the copy in the buffer gets the new row, at offset 4 behind type and size. The
        // stored record stays as it was, so a header record can be sent again on the next
        // worksheet. The record must be smaller than the buffer; the largest has 4 + 8 + 255 = 267
        // bytes.
        if (size > kSize - m_used)
            flush();
        std::memcpy(m_buf + m_used, record, size_t(size));
        put16(m_buf + m_used + 4, row);
        m_used += size;
    }
    // Has to be called at the end, since no destructor sends the last bytes. A failure sticks: the
    // sink is not called again, yet the buffer is still emptied, so callers can go on emitting and
    // check only the final result.
    bool flush()
    {
        if (m_used > 0)
            m_ok = m_ok && m_sink.write(m_buf, m_used);
        m_used = 0;
        return m_ok;
    }

private:
    static constexpr qsizetype kSize = 256 * 1024;
    static constexpr qsizetype kDirect = kSize / 4;
    void room(qsizetype n)
    {
        if (n > kSize - m_used)
            flush();
    }
    Sink& m_sink;
    std::unique_ptr<char[]> m_store;
    char* m_buf;
    qsizetype m_used = 0;
    bool m_ok = true;
};

struct ByteSink {
    QByteArray& out;
    bool write(const char* data, qsizetype size)
    {
        out.append(data, size);
        return true;
    }
};

struct FileSink {
    rt::WholeFile& file;
    bool write(const char* data, qsizetype size) { return file.write(data, size); }
};

void bof(Emitter<ByteSink>& o, int type)
{
    o.header(kBof, 8);
    o.u16(0x0500); // BIFF5
    o.u16(type);
    o.u16(0x0DBB);
    o.u16(0x07CC);
}

void xf(Emitter<ByteSink>& o, int font, int format, bool style)
{
    o.header(kXf, 16);
    o.u16(font);
    o.u16(format);
    o.u16(style ? 0xFFF5 : 0x0001);
    o.u16(0x0020); // bottom aligned
    o.u32(0x000020C0); // no pattern, default colours
    o.u32(0x00000000); // no borders
}

// The workbook globals up to their EOF, with the stream offset of each
// worksheet's BOF in its BOUNDSHEET record.
QByteArray globals(const QList<QByteArray>& sheetNames, const QList<quint32>& sheetOffsets, rt::CodePage cp)
{
    const bool gbk = cp == rt::CodePage::Gbk;
    QByteArray out;
    ByteSink sink { out };
    Emitter<ByteSink> g(sink);
    bof(g, 0x0005);
    g.header(kCodepage, 2);
    g.u16(gbk ? 936 : 950);
    g.header(kWindow1, 18);
    for (int v : { 0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258 })
        g.u16(v);
    const QByteArray fontName = "Arial";
    for (int i = 0; i < 4; ++i) {
        g.header(kFont, int(15 + fontName.size()));
        g.u16(200);
        g.u16(0);
        g.u16(0x7FFF);
        g.u16(400);
        g.u16(0);
        g.u8(0);
        g.u8(0);
        g.u8(gbk ? 134 : 136); // GB2312 or Big5 character set
        g.u8(0);
        g.u8(int(fontName.size()));
        g.bytes(fontName.constData(), fontName.size());
    }
    const int codeSize = int(sizeof kDateFormatCode) - 1;
    g.header(kFormat, 3 + codeSize);
    g.u16(kDateFormat);
    g.u8(codeSize);
    g.bytes(kDateFormatCode, codeSize);
    // Cells refer to an XF record by its position: 0 to 14 are the style formats, so the next two
    // become kGeneralXf (15) and kDateXf (16). Adding or moving formats here means changing those
    // constants.
    for (int i = 0; i < 15; ++i)
        xf(g, 0, 0, true);
    xf(g, 0, 0, false); // general
    xf(g, 0, kDateFormat, false); // date
    for (int i = 0; i < sheetNames.size(); ++i) {
        const QByteArray& name = sheetNames.at(i);
        g.header(kBoundsheet, int(7 + name.size()));
        g.u32(sheetOffsets.value(i));
        g.u8(0); // visible worksheet
        g.u8(0);
        g.u8(int(name.size()));
        g.bytes(name.constData(), name.size());
    }
    g.header(kEof, 0);
    g.flush();
    return out;
}

// Where the sectors of the compound document go: the stream, one directory
// sector, the allocation table, and the extension sectors that list the table's
// sectors beyond the 109 the header holds.
struct Layout {
    qint64 streamSectors = 0;
    qint64 fatSectors = 0;
    qint64 difatSectors = 0;
    qint64 dirSector() const { return streamSectors; }
    qint64 firstFat() const { return streamSectors + 1; }
    qint64 firstDifat() const { return firstFat() + fatSectors; }
    qint64 sectors() const { return firstDifat() + difatSectors; }
    qint64 fileSize() const { return kSector * (1 + sectors()); }
};

// The allocation table has to describe its own sectors and the extension sectors too, so its size
// is found by trying larger ones until the ids cover everything. One table sector holds 128 ids:
// 126 stream sectors, the directory and the table just fit. With 127 the sum is 129, so a second
// table sector is taken, making 130 of 256.
Layout layoutFor(qint64 streamSize)
{
    Layout l;
    l.streamSectors = (streamSize + kSector - 1) / kSector;
    l.fatSectors = 1;
    for (;;) {
        const qint64 beyond = l.fatSectors - kHeaderFatIds; // table sectors the header cannot list
        // Rounds up, with 127 table sectors to an extension sector because its last id is a link:
        // 110 table sectors leave 1 beyond the header and give (1 + 126) / 127 = 1.
        l.difatSectors = beyond > 0 ? (beyond + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (l.fatSectors * kIdsPerSector >= l.sectors())
            return l;
        ++l.fatSectors;
    }
}

// Writes a directory entry of 128 bytes; four fill the directory's one sector, which is why
// compoundTail() adds two empty ones. The length field counts bytes with the closing null, so
// "Book" gives 10. A name may have at most 31 characters, which leaves room for the null in the 64
// bytes.
template <class Sink>
void dirEntry(Emitter<Sink>& o, const QString& name, int type, quint32 child, quint32 start, quint32 size)
{
    char n[64] = {};
    for (int i = 0; i < name.size() && i < 31; ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), n + 2 * i);
    o.bytes(n, 64);
    o.u16(name.isEmpty() ? 0 : int(2 * (name.size() + 1)));
    o.u8(type);
    o.u8(type == 0 ? 0 : 1); // black
    o.u32(kNoStream);
    o.u32(kNoStream);
    o.u32(child);
    o.zeros(16 + 4 + 16);
    o.u32(start);
    o.u32(size);
    o.u32(0);
}

// Must come to exactly 512 bytes, since sectors are counted from behind the header: sector n lies
// at file offset 512 * (n + 1).
template <class Sink> void compoundHeader(Emitter<Sink>& o, const Layout& l)
{
    static const char magic[] = { char(0xD0), char(0xCF), 0x11, char(0xE0), char(0xA1), char(0xB1), 0x1A, char(0xE1) };
    o.bytes(magic, 8);
    o.zeros(16);
    o.u16(0x003E);
    o.u16(0x0003);
    o.u16(0xFFFE);
    o.u16(9);
    o.u16(6);
    o.zeros(6);
    o.u32(0); // directory sectors (0 in version 3)
    o.u32(quint32(l.fatSectors));
    o.u32(quint32(l.dirSector()));
    o.u32(0);
    o.u32(quint32(kMiniCutoff));
    o.u32(kEndOfChain); // no mini FAT
    o.u32(0);
    o.u32(l.difatSectors > 0 ? quint32(l.firstDifat()) : kEndOfChain);
    o.u32(quint32(l.difatSectors));
    for (int i = 0; i < kHeaderFatIds; ++i)
        o.u32(i < l.fatSectors ? quint32(l.firstFat() + i) : kFree);
}

// The directory, the allocation table and its extension sectors, after the stream.
template <class Sink> void compoundTail(Emitter<Sink>& o, const Layout& l, qint64 streamSize)
{
    dirEntry(o, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dirEntry(o, QStringLiteral("Book"), 2, kNoStream, 0, quint32(streamSize));
    dirEntry(o, QString(), 0, kNoStream, 0, 0);
    dirEntry(o, QString(), 0, kNoStream, 0, 0);

    // Entry i of the table holds the number of the sector that follows sector i. The stream lies
    // in one stretch from sector 0, so 8 sectors give 1 to 7 and then the end mark. The loops
    // after this one must keep the order Layout sets: directory, table, extension sectors.
    for (qint64 i = 0; i < l.streamSectors; ++i)
        o.u32(i + 1 < l.streamSectors ? quint32(i + 1) : kEndOfChain);
    o.u32(kEndOfChain); // the directory
    for (qint64 i = 0; i < l.fatSectors; ++i)
        o.u32(kFatSector);
    for (qint64 i = 0; i < l.difatSectors; ++i)
        o.u32(kDifatSector);
    for (qint64 i = l.sectors(); i < l.fatSectors * kIdsPerSector; ++i)
        o.u32(kFree);

    // The header lists table sectors 0 to 108, so the first extension sector lists 109 to 235 and
    // the second starts at 236. The 128th id links to the next extension sector or ends the chain.
    for (qint64 d = 0; d < l.difatSectors; ++d) {
        for (qint64 k = 0; k < kIdsPerSector - 1; ++k) {
            const qint64 fat = kHeaderFatIds + d * (kIdsPerSector - 1) + k;
            o.u32(fat < l.fatSectors ? quint32(l.firstFat() + fat) : kFree);
        }
        o.u32(d + 1 < l.difatSectors ? quint32(l.firstDifat() + d + 1) : kEndOfChain);
    }
}

// The name of a further worksheet: the first one's name with its number counted
// on ("Sheet1", "Sheet2", ...; "考勤" then "考勤2"), at most 31 bytes.
QString numberedName(const QString& first, int index)
{
    if (index == 0)
        return first;
    qsizetype digits = first.size();
    while (digits > 0 && first.at(digits - 1).isDigit() && first.at(digits - 1).unicode() < 0x80)
        --digits;
    const QString base = first.left(digits);
    const int start = digits < first.size() ? first.mid(digits).toInt() : 1;
    const QString number = QString::number(qint64(start) + index);
    // The base is cut rather than the number, so that worksheets with a long name still differ
    // within the limit.
    return rt::cutBytes(base, 31 - int(number.size())) + number;
}

const char* codecName(rt::CodePage cp)
{
    return cp == rt::CodePage::Gbk ? "GBK" : "Big5";
}

} // namespace

XlsWorkbook::XlsWorkbook() = default;

XlsWorkbook::~XlsWorkbook() = default;

// Copying is written out by hand because m_encoder, a unique_ptr, cannot be copied; a copy makes
// its own encoder when it first needs one. A new member has to be added here and in the
// assignment.
XlsWorkbook::XlsWorkbook(const XlsWorkbook& other)
    : sheetName(other.sheetName)
    , codePage(other.codePage)
    , m_encodedText(other.m_encodedText)
    , m_textPage(other.m_textPage)
    , m_runs(other.m_runs)
    , m_records(other.m_records)
    , m_inOrder(other.m_inOrder)
    , m_rowsFor(other.m_rowsFor)
    , m_rowsMixed(other.m_rowsMixed)
    , m_widths(other.m_widths)
    , m_headerRows(other.m_headerRows)
    , m_error(other.m_error)
{
}

XlsWorkbook& XlsWorkbook::operator=(const XlsWorkbook& other)
{
    if (this != &other) {
        sheetName = other.sheetName;
        codePage = other.codePage;
        m_encodedText = other.m_encodedText;
        m_textPage = other.m_textPage;
        m_runs = other.m_runs;
        m_records = other.m_records;
        m_inOrder = other.m_inOrder;
        m_rowsFor = other.m_rowsFor;
        m_rowsMixed = other.m_rowsMixed;
        m_widths = other.m_widths;
        m_headerRows = other.m_headerRows;
        m_error = other.m_error;
    }
    return *this;
}

namespace {

void noteOutside(int row, int column, QString* error)
{
    if (error->isEmpty())
        *error = QStringLiteral("Cell (%1, %2) lies outside a worksheet of %3 columns")
                     .arg(row)
                     .arg(column)
                     .arg(XlsWorkbook::kColumns);
}

// Rows have no upper limit here, since those past one worksheet go on to the next. A refused cell
// is not stored, and the noted error later makes write() fail.
inline bool addressOk(int row, int column, QString* error)
{
    if (row >= 0 && column >= 0 && column < XlsWorkbook::kColumns) [[likely]]
        return true;
    noteOutside(row, column, error);
    return false;
}

// The value starts at offset 10, behind type, size, row, column and format of 2 bytes each. Going
// through an integer gives little-endian bytes on any machine.
void putNumber(char* p, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, p + 10);
}

} // namespace

XlsWorkbook::Records::Records(const Records& other)
{
    *this = other;
}

XlsWorkbook::Records& XlsWorkbook::Records::operator=(const Records& other)
{
    // Without this, clearing the blocks would destroy the source of a self-assignment.
    if (this == &other)
        return *this;
    m_blocks.clear();
    for (const Block& b : other.m_blocks) {
        m_blocks.push_back(Block { std::make_unique_for_overwrite<char[]>(size_t(b.used)), b.used, b.used });
        std::memcpy(m_blocks.back().data.get(), b.data.get(), size_t(b.used));
    }
    m_size = other.m_size;
    return *this;
}

void XlsWorkbook::Records::grow(qsizetype size)
{
    // Blocks double up to a few megabytes: a small workbook takes little, a
    // large one few blocks.
    constexpr qsizetype kFirst = 64 * 1024;
    constexpr qsizetype kLargest = 4 * 1024 * 1024;
    // Gives 64 KiB, 128 KiB and so on up to 4 MiB, but never less than was asked for, so a record
    // lies whole in one block. write() relies on that when it walks the records block by block.
    const qsizetype capacity
        = std::max(size, m_blocks.empty() ? kFirst : std::min(2 * m_blocks.back().capacity, kLargest));
    m_blocks.push_back(Block { std::make_unique_for_overwrite<char[]>(size_t(capacity)), capacity, 0 });
}

// Hands over the stored bytes from offset from on, counted over the used parts of the blocks, one
// call for each block touched. With blocks of 100 and 50 bytes, pieces(90, 30) gives the last 10
// of the first, then the first 20 of the second.
template <class Piece> void XlsWorkbook::Records::pieces(qint64 from, qint64 size, Piece&& piece) const
{
    for (const Block& b : m_blocks) {
        if (size <= 0)
            return;
        if (from >= b.used) {
            from -= b.used;
            continue;
        }
        const qsizetype n = qsizetype(std::min<qint64>(size, b.used - from));
        piece(b.data.get() + from, n);
        size -= n;
        from = 0;
    }
}

// Begins a record: counts the cell in its run and fills in the head except for the size. The
// caller passes as room the largest size the record may reach, writes the value through the
// returned pointer and must call endCell() before another cell is begun.
char* XlsWorkbook::addCell(int row, int column, int type, int xf, qsizetype room)
{
    if (m_runs.empty()) {
        // Remembers the header row count the stored rows are computed with. If it differs for a
        // later cell or at writing time, write() has to set the rows anew.
        m_rowsFor = m_headerRows;
    } else {
        // While the cells come in order, a run's largest column is its last.
        const Run& last = m_runs.back();
        // An equal column counts as out of order too: the cell was set twice, and only the sorting
        // path in write() drops the older value.
        if (row < last.row || (row == last.row && column <= last.lastColumn))
            m_inOrder = false;
        if (m_rowsFor != m_headerRows)
            m_rowsMixed = true;
    }
    if (m_runs.empty() || m_runs.back().row != row || m_runs.back().cells == std::numeric_limits<quint16>::max())
        m_runs.push_back(Run { row, 0, 0, 0 });
    Run& run = m_runs.back();
    ++run.cells;
    run.lastColumn = std::max(run.lastColumn, quint16(column));
    // Header rows keep their number; data rows start again below them on each worksheet. If a
    // worksheet had 100 rows, 2 of them header rows, row 99 would stay 99 and row 100 would become
    // 2 + 98 % 98 = 2 on the second one. write() uses the same formula, and the two must agree.
    const int sheetRow
        = row < m_headerRows ? row : m_headerRows + (row - m_headerRows) % (kRowsPerSheet - m_headerRows);
    char* p = m_records.room(room);
    put16(p, type);
    put16(p + 4, sheetRow);
    put16(p + 6, column);
    put16(p + 8, xf);
    return p;
}

// The size field leaves out the 4 bytes of type and size, while the run and the store count them,
// as the offsets in write() need.
void XlsWorkbook::endCell(char* p, qsizetype size)
{
    m_runs.back().bytes += quint32(size);
    put16(p + 2, int(size - 4));
    m_records.add(size);
}

// Tries three ways in turn: ASCII is copied directly, other text goes through the code page table,
// and text with surrogates through the encoder. Each puts its bytes at offset 12 and may overwrite
// what an earlier one left there. The cell is begun once and ended once, by the way that succeeds.
void XlsWorkbook::setText(int row, int column, const QString& text)
{
    if (!addressOk(row, column, &m_error))
        return;
    char* p = addCell(row, column, kLabel, kGeneralXf, kLabelHead + kMaxTextBytes);
    char* out = p + kLabelHead;
    const QChar* s = text.constData();
    const qsizetype units = text.size();
    const qsizetype n = std::min<qsizetype>(units, kMaxTextBytes);
    qsizetype i = 0;
    for (; i < n && s[i].unicode() < 0x80; ++i)
        out[i] = char(s[i].unicode());
    bool ascii = i == n;
    for (qsizetype k = n; k < units && ascii; ++k)
        ascii = s[k].unicode() < 0x80;
    if (ascii) {
        put16(p + 10, int(n));
        endCell(p, kLabelHead + n);
        return;
    }
    // Stored text is not converted again, so one workbook cannot hold text of two code pages.
    // ASCII text skips this check because its bytes are the same in both.
    if (m_encodedText && m_textPage != codePage && m_error.isEmpty())
        m_error = QStringLiteral("The code page changed after text cells were set");
    m_encodedText = true;
    m_textPage = codePage;
    if (tableText(text, i, int(i), p))
        return;
    // Characters beyond the Basic Multilingual Plane go through the conversion itself.
    const QByteArray encoded = rt::cutRawBytes(encoder().encode(text), kMaxTextBytes);
    put16(p + 10, int(encoded.size()));
    std::memcpy(out, encoded.constData(), size_t(encoded.size()));
    endCell(p, kLabelHead + encoded.size());
}

QStringEncoder& XlsWorkbook::encoder()
{
    if (!m_encoder || m_encoderPage != codePage) {
        m_encoder = std::make_unique<QStringEncoder>(codecName(codePage));
        m_encoderPage = codePage;
    }
    return *m_encoder;
}

// Returns false at a surrogate without ending the cell, so the caller must then fill it from the
// start. A table entry holds the byte count in bits 16 to 23 and the bytes below, lead byte first:
// 0x02B0A1 would give B0, then A1.
bool XlsWorkbook::tableText(const QString& text, qsizetype from, int bytes, char* p)
{
    const quint32* table = rt::codePageTable(codePage);
    const QChar* s = text.constData();
    const qsizetype units = text.size();
    char* out = p + kLabelHead;
    int n = bytes;
    qsizetype i = from;
    // At most 255 bytes, never half a character; no character takes more than
    // two, so a text that fits twice over needs no count.
    const auto put = [&](quint32 code) {
        if (((code >> 16) & 0xFF) == 2)
            out[n++] = char(code >> 8);
        out[n++] = char(code);
    };
    if (n + 2 * (units - i) <= kMaxTextBytes) {
        for (; i < units; ++i) {
            if (s[i].isSurrogate())
                return false;
            put(table[s[i].unicode()]);
        }
    } else {
        for (; i < units; ++i) {
            if (s[i].isSurrogate())
                return false;
            const quint32 code = table[s[i].unicode()];
            // With 254 bytes used, a two-byte character would end at 256, so the text stops at
            // 254.
            if (n + int((code >> 16) & 0xFF) > kMaxTextBytes)
                break;
            put(code);
        }
    }
    put16(p + 10, n);
    endCell(p, kLabelHead + n);
    return true;
}

void XlsWorkbook::setDate(int row, int column, const QDate& date)
{
    // An empty text cell is still stored, so that an invalid date replaces a value set for the
    // cell before.
    if (!date.isValid()) {
        setText(row, column, QString());
        return;
    }
    if (!addressOk(row, column, &m_error))
        return;
    char* p = addCell(row, column, kNumber, kDateXf, kNumberSize);
    // Counting from 30 December 1899 makes 1 March 1900 day 61 and 1 January 2000 day 36526, the
    // serial numbers spreadsheet programs use.
    putNumber(p, double(QDate(1899, 12, 30).daysTo(date)));
    endCell(p, kNumberSize);
}

void XlsWorkbook::setNumber(int row, int column, double value)
{
    if (!addressOk(row, column, &m_error))
        return;
    char* p = addCell(row, column, kNumber, kGeneralXf, kNumberSize);
    putNumber(p, value);
    endCell(p, kNumberSize);
}

void XlsWorkbook::setColumnWidth(int column, int characters)
{
    if (!addressOk(0, column, &m_error))
        return;
    m_widths.insert(column, characters);
}

void XlsWorkbook::setHeaderRows(int rows)
{
    // At least one row is left for data, because the number of data rows serves as a divisor.
    // Calling this after cells are set is allowed, but write() then handles the cells one by one.
    m_headerRows = std::clamp(rows, 0, kRowsPerSheet - 1);
}

int XlsWorkbook::sheetCount() const
{
    // Looks at every run because the last one need not have the highest row. With 100 rows a
    // worksheet and 2 header rows, row 99 gives 1 + 97 / 98 = 1 and row 100 gives 2. A workbook
    // without cells still counts one worksheet.
    int last = -1;
    for (const Run& r : m_runs)
        last = std::max(last, r.row);
    const int perSheet = kRowsPerSheet - m_headerRows;
    return last < m_headerRows ? 1 : 1 + (last - m_headerRows) / perSheet;
}

QString XlsWorkbook::sheetNameAt(int index) const
{
    return numberedName(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName, index);
}

// Works out where everything goes, then writes from front to back without returning to earlier
// bytes. The errors found beforehand leave the sink untouched; only a failing sink can be left
// with part of a workbook. error must not be null.
template <class Sink> bool XlsWorkbook::write(Sink& sink, QString* error) const
{
    if (!m_error.isEmpty()) {
        *error = m_error;
        return false;
    }
    // setText() notices a changed page only when another encoded text follows, so the final state
    // is checked here: the text bytes are in m_textPage, while the CODEPAGE record and the sheet
    // names use codePage.
    if (m_encodedText && m_textPage != codePage) {
        *error = QStringLiteral("The code page changed after text cells were set");
        return false;
    }
    // Records set in order, each with the row it takes on its worksheet, go out
    // as they stand, a worksheet's data rows in one piece; any others are written
    // one by one, each with its row.
    const bool inPlace = m_inOrder && !m_rowsMixed && m_rowsFor == m_headerRows;
    // The cells in row and column order, the last value set for a cell winning,
    // with where each one's record lies (its size and column are in its head);
    // cells set in that order already are taken as they stand.
    struct Placed {
        Run cell; // a run of one
        const char* record;
    };
    std::vector<Placed> placed;
    if (!inPlace) {
        qsizetype count = 0;
        for (const Run& r : m_runs)
            count += r.cells;
        placed.reserve(size_t(count));
        // Walks records and runs side by side: left counts the cells still to come in the current
        // run, and a record's size field plus 4 leads to the next record. The row comes from the
        // run, since the record holds only its row on the worksheet.
        auto run = m_runs.cbegin();
        int left = m_runs.empty() ? 0 : run->cells;
        m_records.pieces(0, m_records.size(), [&](const char* data, qsizetype size) {
            for (qsizetype at = 0; at < size; --left) {
                while (left == 0)
                    left = (++run)->cells;
                const char* record = data + at;
                const quint32 bytes = quint32(qFromLittleEndian<quint16>(record + 2)) + 4;
                placed.push_back({ Run { run->row, 1, qFromLittleEndian<quint16>(record + 6), bytes }, record });
                at += bytes;
            }
        });
    }
    if (!m_inOrder) {
        // Being stable, the sort keeps cells of one address in the order they were set, so the
        // last of a group is the newest: values A, B and C for one cell leave C.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.cell.row != b.cell.row ? a.cell.row < b.cell.row : a.cell.lastColumn < b.cell.lastColumn;
        });
        qsizetype kept = 0;
        for (qsizetype i = 0; i < qsizetype(placed.size()); ++i) {
            const Placed& p = placed[i];
            const bool replaced = i + 1 < qsizetype(placed.size()) && placed[i + 1].cell.row == p.cell.row
                && placed[i + 1].cell.lastColumn == p.cell.lastColumn;
            if (!replaced)
                placed[kept++] = p;
        }
        placed.resize(size_t(kept));
    }
    std::vector<Run> single;
    single.reserve(placed.size());
    for (const Placed& p : placed)
        single.push_back(p.cell);
    // Runs of cells in row order, each in one row: the workbook's own when its
    // records go out as they stand, else one a cell.
    const std::vector<Run>& cells = inPlace ? m_runs : single;

    // Which cells each worksheet holds: the header rows on every one, then its share of the data rows.
    const int perSheet = kRowsPerSheet - m_headerRows;
    const qsizetype headerEnd = std::find_if(cells.begin(), cells.end(), [this](const Run& c) {
        return c.row >= m_headerRows;
    }) - cells.begin();
    qint64 headerBytes = 0;
    int headerLastRow = -1;
    int headerLastColumn = -1;
    for (qsizetype i = 0; i < headerEnd; ++i) {
        headerBytes += cells[i].bytes;
        headerLastRow = std::max(headerLastRow, cells[i].row);
        headerLastColumn = std::max(headerLastColumn, int(cells[i].lastColumn));
    }
    struct Sheet {
        qsizetype first = 0; // data cells [first, end)
        qsizetype end = 0;
        qint64 firstOffset = 0; // of the first one's record
        qint64 size = 0;
        int lastRow = -1; // on the worksheet
        int lastColumn = -1;
    };
    // Has to equal the bytes the writing loop below sends for a worksheet besides its cells. A
    // record added or changed there alone would shift later worksheets away from the offsets in
    // their BOUNDSHEET records.
    const qint64 fixed = kBofSize + kDimensionsSize + kColinfoSize * m_widths.size() + kWindow2Size + kEofSize;
    std::vector<Sheet> sheets;
    qint64 offset = headerBytes;
    for (qsizetype i = headerEnd; i < qsizetype(cells.size());) {
        const int index = (cells[i].row - m_headerRows) / perSheet;
        Sheet s;
        s.first = i;
        s.firstOffset = offset;
        s.size = fixed + headerBytes;
        s.lastRow = headerLastRow;
        s.lastColumn = headerLastColumn;
        for (; i < qsizetype(cells.size()) && (cells[i].row - m_headerRows) / perSheet == index; ++i) {
            s.size += cells[i].bytes;
            offset += cells[i].bytes;
            s.lastRow = std::max(s.lastRow, m_headerRows + (cells[i].row - m_headerRows) % perSheet);
            s.lastColumn = std::max(s.lastColumn, int(cells[i].lastColumn));
        }
        s.end = i;
        // Worksheets the rows skip over entirely still hold the header rows.
        while (int(sheets.size()) < index) {
            Sheet gap;
            gap.first = gap.end = s.first;
            gap.firstOffset = s.firstOffset;
            gap.size = fixed + headerBytes;
            gap.lastRow = headerLastRow;
            gap.lastColumn = headerLastColumn;
            sheets.push_back(gap);
        }
        sheets.push_back(s);
    }
    // Without data rows the loop above makes no worksheet, yet the workbook needs one, holding the
    // header rows if there are any.
    if (sheets.empty()) {
        Sheet s;
        s.first = s.end = headerEnd;
        s.firstOffset = headerBytes;
        s.size = fixed + headerBytes;
        s.lastRow = headerLastRow;
        s.lastColumn = headerLastColumn;
        sheets.push_back(s);
    }

    const rt::CodePage cp = codePage;
    QList<QByteArray> names;
    for (int i = 0; i < int(sheets.size()); ++i)
        names << rt::cutRawBytes(rt::encode(sheetNameAt(i), cp), 31);
    // The globals contain the offsets, and the offsets depend on the size of the globals. A first
    // pass with zeros gives that size, as the offset fields have a fixed width.
    QList<quint32> offsets(names.size(), 0);
    const qint64 globalsSize = globals(names, offsets, cp).size();
    qint64 streamSize = globalsSize;
    for (int i = 0; i < int(sheets.size()); ++i) {
        // The limit keeps the cast from wrapping; a stream that long is refused by the size check
        // below.
        offsets[i] = quint32(std::min<qint64>(streamSize, std::numeric_limits<quint32>::max()));
        streamSize += sheets[i].size;
    }
    const qint64 padding = std::max<qint64>(0, kMiniCutoff - streamSize);
    streamSize += padding;
    const Layout layout = layoutFor(streamSize);
    if (layout.fileSize() > kMaxFileSize) {
        *error = QStringLiteral("The workbook would take %1 bytes, more than a workbook file can hold")
                     .arg(layout.fileSize());
        return false;
    }

    Emitter<Sink> o(sink);
    compoundHeader(o, layout);
    const QByteArray g = globals(names, offsets, cp);
    o.bytes(g.constData(), g.size());
    for (int k = 0; k < int(sheets.size()); ++k) {
        const Sheet& s = sheets[k];
        o.header(kBof, 8);
        o.u16(0x0500);
        o.u16(0x0010);
        o.u16(0x0DBB);
        o.u16(0x07CC);
        o.header(kDimensions, 10);
        o.u16(0);
        o.u16(s.lastRow + 1);
        o.u16(0);
        o.u16(s.lastColumn + 1);
        o.u16(0);
        for (auto it = m_widths.cbegin(); it != m_widths.cend(); ++it) {
            o.header(kColinfo, 12);
            o.u16(it.key());
            o.u16(it.key());
            // Widths are stored in 1/256 of a character; the clamp keeps the largest, 255 * 256 =
            // 65280, within 16 bits.
            o.u16(std::clamp(it.value(), 0, 255) * 256);
            o.u16(kGeneralXf);
            o.u16(0);
            o.u16(0);
        }
        if (inPlace) {
            const auto piece = [&o](const char* data, qsizetype size) { o.bytes(data, size); };
            // The front of the store holds the header rows, sent again for each worksheet. The
            // second call sends the worksheet's own data rows, whose length is its size less the
            // fixed records and the header rows.
            m_records.pieces(0, headerBytes, piece);
            m_records.pieces(s.firstOffset, s.size - fixed - headerBytes, piece);
        } else {
            for (qsizetype i = 0; i < headerEnd; ++i)
                o.cell(placed[i].record, int(cells[i].bytes), cells[i].row);
            for (qsizetype i = s.first; i < s.end; ++i)
                o.cell(placed[i].record, int(cells[i].bytes), m_headerRows + (cells[i].row - m_headerRows) % perSheet);
        }
        o.header(kWindow2, 10);
        o.u16(k == 0 ? 0x06B6 : 0x00B6); // the first worksheet is the selected one
        o.u16(0);
        o.u16(0);
        o.u32(0x40);
        o.header(kEof, 0);
    }
    // streamSize already includes the padding, but the bytes sent so far do not, so it is added
    // back. A stream of 5000 bytes takes 10 sectors, or 5120 bytes, and gets 120 zeros.
    o.zeros(padding + layout.streamSectors * kSector - streamSize);
    compoundTail(o, layout, streamSize);
    if (!o.flush()) {
        *error = QStringLiteral("The workbook could not be written whole");
        return false;
    }
    return true;
}

QByteArray XlsWorkbook::bytes() const
{
    QByteArray out;
    ByteSink sink { out };
    QString error;
    // On failure the caller gets an empty array without the reason, which saveAs() does report.
    if (!write(sink, &error))
        return QByteArray();
    return out;
}

bool XlsWorkbook::saveAs(const QString& path, QString* error) const
{
    QString why;
    rt::WholeFile file(path);
    FileSink sink { file };
    // The order matters: commit() is reached only after the whole workbook has been written.
    const bool ok = file.open() && write(sink, &why) && file.commit();
    // An error of the file itself tells more than the general message from write(), so it goes
    // first.
    if (!ok && error)
        *error = file.failed() ? file.errorString() : why;
    return ok;
}

} // namespace spreadsheet
