#include "platform/spreadsheet/xlsworkbook.h"

#include "platform/runtime/codepage.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>

namespace spreadsheet {

namespace {

// Little-endian record writer.
class Out {
public:
    QByteArray data;
    void u8(int v) { data.append(char(v & 0xFF)); }
    void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits & 0xFFFFFFFFu));
        u32(quint32(bits >> 32));
    }
    void bytes(const QByteArray& b) { data.append(b); }
    void record(int type, const QByteArray& body)
    {
        u16(type);
        u16(int(body.size()));
        bytes(body);
    }
};

QByteArray body(const std::function<void(Out&)>& fill)
{
    Out o;
    fill(o);
    return o.data;
}

constexpr int kBof = 0x0809;
constexpr int kEof = 0x000A;
constexpr int kCodepage = 0x0042;
constexpr int kWindow1 = 0x003D;
constexpr int kFont = 0x0031;
constexpr int kXf = 0x00E0;
constexpr int kBoundsheet = 0x0085;
constexpr int kDimensions = 0x0200;
constexpr int kColinfo = 0x007D;
constexpr int kLabel = 0x0204;
constexpr int kNumber = 0x0203;
constexpr int kWindow2 = 0x023E;

constexpr int kGeneralXf = 15; // the first cell format after the 15 style formats
constexpr int kDateXf = 16;

QByteArray bof(int type)
{
    return body([&](Out& o) {
        o.u16(0x0500); // BIFF5
        o.u16(type);
        o.u16(0x0DBB);
        o.u16(0x07CC);
    });
}

QByteArray xf(int font, int format, bool style)
{
    return body([&](Out& o) {
        o.u16(font);
        o.u16(format);
        o.u16(style ? 0xFFF5 : 0x0001);
        o.u16(0x0020); // bottom aligned
        o.u32(0x000020C0); // no pattern, default colours
        o.u32(0x00000000); // no borders
    });
}

// The workbook stream ("Book").
QByteArray bookStream(const QMap<QPair<int, int>, QVariant>& cells, const QMap<int, int>& widths, const QString& name,
                      rt::CodePage cp)
{
    const bool gbk = cp == rt::CodePage::Gbk;
    Out g;
    g.record(kBof, bof(0x0005));
    g.record(kCodepage, body([&](Out& o) { o.u16(gbk ? 936 : 950); }));
    g.record(kWindow1, body([](Out& o) {
        o.u16(0);
        o.u16(0);
        o.u16(0x3000);
        o.u16(0x2000);
        o.u16(0x0038);
        o.u16(0);
        o.u16(0);
        o.u16(1);
        o.u16(0x0258);
    }));
    const QByteArray fontName = "Arial";
    for (int i = 0; i < 4; ++i) {
        g.record(kFont, body([&](Out& o) {
            o.u16(200);
            o.u16(0);
            o.u16(0x7FFF);
            o.u16(400);
            o.u16(0);
            o.u8(0);
            o.u8(0);
            o.u8(gbk ? 134 : 136); // GB2312 or Big5 character set
            o.u8(0);
            o.u8(int(fontName.size()));
            o.bytes(fontName);
        }));
    }
    for (int i = 0; i < 15; ++i)
        g.record(kXf, xf(0, 0, true));
    g.record(kXf, xf(0, 0, false)); // general
    g.record(kXf, xf(0, 14, false)); // date, built-in format 14
    const QByteArray sheetName = rt::cutRawBytes(rt::encode(name, cp), 31);
    const qsizetype boundsheetAt = g.data.size();
    g.record(kBoundsheet, body([&](Out& o) {
        o.u32(0); // patched below
        o.u8(0);
        o.u8(0);
        o.u8(int(sheetName.size()));
        o.bytes(sheetName);
    }));
    g.record(kEof, {});

    const quint32 sheetAt = quint32(g.data.size());
    qToLittleEndian<quint32>(sheetAt, g.data.data() + boundsheetAt + 4);

    int lastRow = -1;
    int lastCol = -1;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        lastRow = std::max(lastRow, it.key().first);
        lastCol = std::max(lastCol, it.key().second);
    }
    Out s;
    s.record(kBof, bof(0x0010));
    s.record(kDimensions, body([&](Out& o) {
        o.u16(0);
        o.u16(lastRow + 1);
        o.u16(0);
        o.u16(lastCol + 1);
        o.u16(0);
    }));
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        s.record(kColinfo, body([&](Out& o) {
            o.u16(it.key());
            o.u16(it.key());
            o.u16(std::clamp(it.value(), 0, 255) * 256);
            o.u16(kGeneralXf);
            o.u16(0);
            o.u16(0);
        }));
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const int row = it.key().first;
        const int col = it.key().second;
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::QString) {
            const QByteArray text = rt::cutRawBytes(rt::encode(v.toString(), cp), 255);
            s.record(kLabel, body([&](Out& o) {
                o.u16(row);
                o.u16(col);
                o.u16(kGeneralXf);
                o.u16(int(text.size()));
                o.bytes(text);
            }));
        } else {
            const bool date = v.typeId() == QMetaType::QDate;
            const double number = date ? double(QDate(1899, 12, 30).daysTo(v.toDate())) : v.toDouble();
            s.record(kNumber, body([&](Out& o) {
                o.u16(row);
                o.u16(col);
                o.u16(date ? kDateXf : kGeneralXf);
                o.f64(number);
            }));
        }
    }
    s.record(kWindow2, body([](Out& o) {
        o.u16(0x06B6);
        o.u16(0);
        o.u16(0);
        o.u32(0x40);
    }));
    s.record(kEof, {});
    QByteArray stream = g.data + s.data;
    // Streams below 4096 bytes would belong in the mini stream; padding keeps
    // the whole workbook in ordinary sectors.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

constexpr quint32 kFree = 0xFFFFFFFFu;
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFatSector = 0xFFFFFFFDu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr int kSector = 512;

QByteArray dirEntry(const QString& name, int type, quint32 child, quint32 start, quint32 size)
{
    Out o;
    QByteArray n(64, '\0');
    for (int i = 0; i < name.size() && i < 31; ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), n.data() + 2 * i);
    o.bytes(n);
    o.u16(name.isEmpty() ? 0 : int(2 * (name.size() + 1)));
    o.u8(type);
    o.u8(type == 0 ? 0 : 1); // black
    o.u32(kNoStream);
    o.u32(kNoStream);
    o.u32(child);
    o.bytes(QByteArray(16, '\0'));
    o.u32(0);
    o.bytes(QByteArray(16, '\0'));
    o.u32(start);
    o.u32(size);
    o.u32(0);
    return o.data;
}

// A compound document holding one stream.
QByteArray compoundFile(const QString& streamName, const QByteArray& stream)
{
    const int streamSectors = int((stream.size() + kSector - 1) / kSector);
    int fatSectors = 1;
    while (fatSectors * (kSector / 4) < streamSectors + 1 + fatSectors)
        ++fatSectors;
    const int dirSector = streamSectors;
    const int firstFat = streamSectors + 1;

    Out h;
    h.bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.bytes(QByteArray(16, '\0'));
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    h.u16(9);
    h.u16(6);
    h.bytes(QByteArray(6, '\0'));
    h.u32(0); // directory sectors (0 in version 3)
    h.u32(quint32(fatSectors));
    h.u32(quint32(dirSector));
    h.u32(0);
    h.u32(4096);
    h.u32(kEndOfChain); // no mini FAT
    h.u32(0);
    h.u32(kEndOfChain); // no DIFAT sectors
    h.u32(0);
    for (int i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? quint32(firstFat + i) : kFree);

    QByteArray body = stream;
    body.append(QByteArray(streamSectors * kSector - stream.size(), '\0'));
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0)
        + dirEntry(streamName, 2, kNoStream, 0, quint32(stream.size())) + dirEntry(QString(), 0, kNoStream, 0, 0)
        + dirEntry(QString(), 0, kNoStream, 0, 0);
    body += dir;

    Out fat;
    for (int i = 0; i < streamSectors; ++i)
        fat.u32(i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain);
    fat.u32(kEndOfChain); // the directory
    for (int i = 0; i < fatSectors; ++i)
        fat.u32(kFatSector);
    while (fat.data.size() < fatSectors * kSector)
        fat.u32(kFree);
    return h.data + body + fat.data;
}

} // namespace

void XlsWorkbook::setText(int row, int column, const QString& text)
{
    m_cells.insert({ row, column }, QVariant(text.isNull() ? QStringLiteral("") : text));
}

void XlsWorkbook::setDate(int row, int column, const QDate& date)
{
    if (date.isValid())
        m_cells.insert({ row, column }, QVariant(date));
    else
        setText(row, column, QString());
}

void XlsWorkbook::setNumber(int row, int column, double value)
{
    m_cells.insert({ row, column }, QVariant(value));
}

void XlsWorkbook::setColumnWidth(int column, int characters)
{
    m_widths.insert(column, characters);
}

QByteArray XlsWorkbook::bytes() const
{
    return compoundFile(QStringLiteral("Book"), bookStream(m_cells, m_widths, sheetName, codePage));
}

bool XlsWorkbook::saveAs(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace spreadsheet
