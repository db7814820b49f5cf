#include "platform/report/report.h"

#include "platform/runtime/clock.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace report {

namespace {

// Latin letters and digits come from a plain Latin face ahead of the CJK face:
// the CJK face shapes digits inside Chinese text with alternate glyphs that a
// PDF cannot map back to characters, so copied or searched text would lose them.
const QString kLatinFamily = QStringLiteral("DejaVu Sans");

Report::PreviewHandler& previewHandler()
{
    static Report::PreviewHandler handler;
    return handler;
}

QString plainText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

bool truthy(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toUpper();
    return t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String(".T.")
           || t == QLatin1String("TRUE") || t == QLatin1String("Y");
}

// A date and time as stored, in no time zone: a local QDateTime made of them
// would look the zone up (a call into the C library's time functions) row by row.
struct Stamp {
    QDate date;
    QTime time;
};

// A stored date as text: "2026-12-21", "2026/12/21", "20261221", with or without a time.
std::optional<Stamp> parseDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return Stamp { v.toDate(), QTime(0, 0) };
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return Stamp { t.date(), t.time() };
    }
    QString t = v.toString().trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (t.size() == 8) {
        const QDate d8 = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (d8.isValid())
            return Stamp { d8, QTime(0, 0) };
    }
    // The common spelling read digit by digit; any other goes through the parser.
    auto digits = [&t](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const bool plain = t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-') && digits(0, 4) >= 0
        && digits(5, 2) >= 0 && digits(8, 2) >= 0;
    const QDate d = plain ? QDate(digits(0, 4), digits(5, 2), digits(8, 2))
                          : QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (t.size() >= 16) {
        const QTime parsed = QTime::fromString(t.mid(11, 5), QStringLiteral("HH:mm"));
        if (parsed.isValid())
            time = parsed;
    }
    return Stamp { d, time };
}

QString numberText(double v, int decimals)
{
    if (decimals >= 0)
        return QString::number(v, 'f', decimals);
    return QString::number(v, 'g', 15);
}

std::optional<double> toNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // Stored numbers as they are; their text would read back the same.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return double(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return double(v.toULongLong());
    case QMetaType::Double:
        if (std::isfinite(v.toDouble()))
            return v.toDouble();
        break;
    default:
        break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Text in a font with a list of families, drawn run by run, each run in the one
// face that Qt itself would take for its characters (the first of the list that
// holds them). Drawn in the list as a whole, the print preview replays a run of
// the later face with the first face's height: it comes out lower and smaller
// than it was laid out, and its cell cuts it. Each run in a face of its own is
// replayed as it was drawn, on every device alike.
//
// A text is laid out into a Block (its lines, their runs and heights) without
// shaping its runs: the heights come from the faces alone. A run is shaped once,
// as it is drawn: the one shaping gives its width for the alignment and then
// draws its glyphs, as QPainter::drawText would have drawn them.
class FacedText {
    struct Faces;

public:
    struct Run {
        int face;
        QString text;
    };
    struct Line {
        QList<Run> runs;
        qreal ascent = 0;
        qreal descent = 0;
    };
    struct Block {
        const Faces* faces = nullptr;
        QList<Line> lines; // none for an empty text
        qreal height = 0;
    };

    explicit FacedText(const QPaintDevice* dev)
        : m_dev(dev)
    {
    }

    // `s` in `width`, broken at word boundaries when `wrap`, as QPainter::drawText
    // breaks it with Qt::TextWordWrap.
    Block layout(const QFont& f, const QString& s, qreal width, bool wrap) const
    {
        Block b;
        b.faces = &faces(f);
        if (s.isEmpty()) {
            b.height = b.faces->height;
            return b;
        }
        b.lines = lines(*b.faces, s, width, wrap);
        for (const Line& l : b.lines)
            b.height += l.ascent + l.descent;
        b.height += b.faces->leading * std::max<qsizetype>(0, b.lines.size() - 1);
        return b;
    }

    qreal height(const QFont& f, const QString& s, qreal width, bool wrap) const
    {
        return layout(f, s, width, wrap).height;
    }

    // Draws `s` in `r` as QPainter::drawText does: aligned by `flags`, broken at
    // word boundaries with Qt::TextWordWrap, and kept within `r`.
    void draw(QPainter& p, const QRectF& r, int flags, const QFont& f, const QString& s) const
    {
        if (!s.isEmpty())
            draw(p, r, flags, layout(f, s, r.width(), flags & Qt::TextWordWrap));
    }

    // Draws a block laid out before, aligned in `r` by `flags` and kept within it.
    void draw(QPainter& p, const QRectF& r, int flags, const Block& b) const
    {
        if (b.lines.isEmpty())
            return;
        const Faces& fs = *b.faces;
        // Every run shaped first: the alignment needs the lines' widths, and
        // whether the text keeps within `r` needs the widest.
        std::vector<std::unique_ptr<QTextLayout>> shaped;
        QVarLengthArray<qreal, 4> widths;
        qreal widest = 0;
        for (const Line& l : b.lines) {
            qreal w = 0;
            for (const Run& run : l.runs) {
                shaped.push_back(shape(p, fs.at(run.face).font, run.text));
                w += shaped.back()->lineAt(0).horizontalAdvance();
            }
            widths.append(w);
            widest = std::max(widest, w);
        }
        qreal y = r.top();
        if (flags & Qt::AlignBottom)
            y = r.bottom() - b.height;
        else if (flags & Qt::AlignVCenter)
            y = r.top() + (r.height() - b.height) / 2;
        const bool clip = widest > r.width() || y < r.top() || y + b.height > r.bottom();
        if (clip) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        size_t next = 0;
        for (int i = 0; i < b.lines.size(); ++i) {
            const Line& l = b.lines.at(i);
            qreal x = r.left();
            if (flags & Qt::AlignRight)
                x = r.right() - widths.at(i);
            else if (flags & Qt::AlignHCenter)
                x = r.left() + (r.width() - widths.at(i)) / 2;
            // Glyphs stand on a grid of 1/64 of a pixel: drawText cuts the baseline
            // to it, QTextLine::draw cuts its top and adds the ascent. The top is
            // given on the grid so that both land on the same baseline.
            const qreal baseline = std::trunc((y + l.ascent) * 64) / 64;
            for (qsizetype k = 0; k < l.runs.size(); ++k) {
                const QTextLine run = shaped.at(next++)->lineAt(0);
                run.draw(&p, QPointF(x, baseline - run.ascent()));
                x += run.horizontalAdvance();
            }
            y += l.ascent + l.descent + fs.leading;
        }
        if (clip)
            p.restore();
    }

private:
    struct Face {
        QFont font; // bound to the device: layouts in it share its loaded font
        QFontMetricsF fm;
        qreal ascent = 0;
        qreal descent = 0;
    };

    // The faces of a font, with the font's leading and the height of an empty
    // line: measured once for each of the few fonts a report uses, found again
    // by comparing the font itself.
    struct Faces : std::vector<Face> {
        QFont font; // the whole list, bound to the device: what word wrap breaks by
        qreal leading = 0;
        qreal height = 0;
        // character -> the face that holds it, the common ones in a table
        mutable std::array<qint8, 128> asciiFace;
        mutable QHash<char32_t, int> faceOf;
    };

    const Faces& faces(const QFont& f) const
    {
        for (const auto& [font, known] : m_faces)
            if (font == f)
                return *known;
        auto out = std::make_unique<Faces>();
        out->font = QFont(f, m_dev);
        const QFontMetricsF whole(out->font, m_dev);
        out->leading = whole.leading();
        out->height = whole.height();
        out->asciiFace.fill(-1);
        const QStringList families = f.families().isEmpty() ? QStringList { f.family() } : f.families();
        for (int i = 0; i < families.size(); ++i) {
            QFont face = f;
            face.setFamilies({ families.at(i) });
            // Only the last face reaches further for what none of them holds.
            if (i + 1 < families.size())
                face.setStyleStrategy(QFont::StyleStrategy(face.styleStrategy() | QFont::NoFontMerging));
            const QFont bound(face, m_dev);
            const QFontMetricsF fm(bound, m_dev);
            out->push_back({ bound, fm, fm.ascent(), fm.descent() });
        }
        m_faces.emplace_back(f, std::move(out));
        return *m_faces.back().second;
    }

    // The face of a character: the first that holds it, else the last.
    static int faceOf(const Faces& fs, char32_t c)
    {
        if (c < fs.asciiFace.size() && fs.asciiFace[c] >= 0)
            return fs.asciiFace[c];
        if (c >= fs.asciiFace.size()) {
            const auto known = fs.faceOf.constFind(c);
            if (known != fs.faceOf.constEnd())
                return *known;
        }
        int face = int(fs.size()) - 1;
        for (int i = 0; i + 1 < int(fs.size()); ++i)
            if (fs.at(i).fm.inFontUcs4(c)) {
                face = i;
                break;
            }
        if (c < fs.asciiFace.size())
            fs.asciiFace[c] = qint8(face);
        else
            fs.faceOf.insert(c, face);
        return face;
    }

    // One line of runs as the painter's own drawText shapes it: in the painter's
    // text direction, on one line.
    std::unique_ptr<QTextLayout> shape(const QPainter& p, const QFont& font, const QString& text) const
    {
        auto layout = std::make_unique<QTextLayout>(text, font, m_dev);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(p.layoutDirection());
        layout->setTextOption(option);
        // Kept past endLayout(), which otherwise drops the glyphs for drawing to shape again.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        layout->createLine();
        layout->endLayout();
        return layout;
    }

    Line line(const Faces& fs, const QString& s) const
    {
        Line l;
        QStringView text(s);
        // Trailing blanks take no room: alignment goes by the text.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        // A run of the whole text shares it.
        auto run = [&](int face, qsizetype from, qsizetype to) {
            l.runs.append({ face, from == 0 && to == s.size() ? s : text.mid(from, to - from).toString() });
        };
        int face = -1;
        qsizetype start = 0;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype from = at;
            char32_t c = text.at(at++).unicode();
            if (QChar::isHighSurrogate(c) && at < text.size() && text.at(at).isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), text.at(at++).unicode());
            const int f = faceOf(fs, c);
            if (f == face)
                continue;
            if (face >= 0)
                run(face, start, from);
            face = f;
            start = from;
        }
        if (face >= 0)
            run(face, start, text.size());
        const Face* used = &fs.front();
        for (const Run& r : l.runs) {
            const Face& f = fs.at(r.face);
            l.ascent = std::max(l.ascent, f.ascent);
            l.descent = std::max(l.descent, f.descent);
            used = &f;
        }
        if (l.runs.isEmpty()) {
            l.ascent = used->ascent;
            l.descent = used->descent;
        }
        return l;
    }

    // The lines of `s`: its own line breaks, and with `wrap` the breaks Qt's
    // word wrap makes in `width`.
    QList<Line> lines(const Faces& fs, const QString& s, qreal width, bool wrap) const
    {
        QList<Line> out;
        const bool breaks = s.contains(QLatin1Char('\n')) || s.contains(QChar::LineSeparator);
        const QStringList paras = breaks
            ? QString(s).replace(QChar::LineSeparator, QLatin1Char('\n')).split(QLatin1Char('\n'))
            : QStringList { s };
        for (const QString& para : paras) {
            if (!wrap || para.isEmpty()) {
                out << line(fs, para);
                continue;
            }
            QTextLayout layout(para, fs.font, m_dev);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
                tl.setLineWidth(std::max<qreal>(width, 1));
                out << line(fs, para.mid(tl.textStart(), tl.textLength()));
            }
            layout.endLayout();
        }
        return out;
    }

    const QPaintDevice* m_dev;
    mutable std::vector<std::pair<QFont, std::unique_ptr<Faces>>> m_faces;
};

struct Band {
    RenderedLine::Kind kind;
    QStringList cells; // per column, or one text spanning the row
    qreal height = 0;
    bool spans = false; // one text over the whole row
    QString label;      // group footer and summary: the label before the first total
    int labelColumns = 0;
    QList<FacedText::Block> laid; // rows: each wrapped cell as it was measured, drawn so
};

struct Page {
    QList<Band> bands;
    int firstRow = -1;
};

class Engine {
public:
    Engine(const Layout& layout, const Data& data, const QMap<QString, QString>& params, QPaintDevice* device)
        : L(layout)
        , D(data)
        , P(params)
        , dev(device)
        , faced(device)
    {
        base.setFamilies({kLatinFamily, L.fontFamily});
        base.setPointSizeF(L.fontSize);
        bold = base;
        bold.setBold(true);
        title = bold;
        title.setPointSizeF(L.titleSize);
        lineH = QFontMetricsF(base, dev).height();
        pad = lineH * 0.3;

        // Column positions: millimetres, narrowed in proportion to fit the page.
        const qreal pxPerMm = dev->logicalDpiX() / 25.4;
        qreal total = 0;
        for (const Column& c : L.columns)
            total += c.width * pxPerMm;
        const qreal scale = total > dev->width() && total > 0 ? dev->width() / total : 1.0;
        qreal x = 0;
        for (const Column& c : L.columns) {
            const qreal w = c.width * pxPerMm * scale;
            xs << x;
            ws << w;
            x += w;
            fieldIndex << (c.field.isEmpty() ? -1 : D.indexOf(c.field));
        }
        tableWidth = x;
        for (const Group& g : L.groups)
            groupField << D.indexOf(g.field);
        now = rt::clock().now();
        // The furniture of a page is measured once: every band asks for the room left.
        m_headerH = linesHeight(L.pageHeader);
        m_footerH = linesHeight(L.pageFooter);
        m_titleH = measureTitle();
        m_captionH = lineH;
        for (int c = 0; c < L.columns.size(); ++c) {
            m_captions << faced.layout(bold, L.columns.at(c).caption, ws.at(c) - pad, true);
            m_captionH = std::max(m_captionH, m_captions.last().height);
        }
        m_captionH += pad;
    }

    // Lays out every page; `pages` fills "{pages}" (0 while it is not known yet).
    void paginate(int pagesTotal)
    {
        m_pagesTotal = pagesTotal;
        pages.clear();
        pages << Page();
        y = 0;
        const int n = D.rowCount();
        const int levels = int(L.groups.size());
        QList<int> groupStart(levels, 0);
        for (int r = 0; r < n; ++r) {
            int changed = levels;
            if (r == 0)
                changed = 0;
            else
                for (int g = 0; g < levels; ++g)
                    if (groupKey(g, r) != groupKey(g, r - 1)) {
                        changed = g;
                        break;
                    }
            Band row = rowBandOf(r);
            if (changed < levels) {
                QList<Band> heads;
                bool breakBefore = false;
                for (int g = changed; g < levels; ++g) {
                    groupStart[g] = r;
                    if (L.groups.at(g).newPage && r > 0)
                        breakBefore = true;
                    if (!L.groups.at(g).header.isEmpty()) {
                        Band b;
                        b.kind = RenderedLine::GroupHeader;
                        b.spans = true;
                        b.cells << fill(L.groups.at(g).header, r, r, groupEnd(g, r));
                        b.height = textHeight(bold, b.cells.first(), tableWidth) + pad;
                        heads << b;
                    }
                }
                if (breakBefore && !pages.last().bands.isEmpty())
                    newPage();
                // A group's header stays with its first row.
                qreal need = row.height;
                for (const Band& b : heads)
                    need += b.height;
                if (y + need > bodyHeight() && !pages.last().bands.isEmpty())
                    newPage();
                for (const Band& b : heads)
                    place(b, r);
            }
            place(row, r);
            int closing = levels;
            if (r == n - 1)
                closing = 0;
            else
                for (int g = 0; g < levels; ++g)
                    if (groupKey(g, r) != groupKey(g, r + 1)) {
                        closing = g;
                        break;
                    }
            for (int g = levels - 1; g >= closing; --g) {
                const Group& group = L.groups.at(g);
                if (group.footer.isEmpty() && group.totals.isEmpty())
                    continue;
                for (const Band& b : totalBands(RenderedLine::GroupFooter, group.footer, group.totals, groupStart[g], r))
                    place(b, r);
            }
        }
        if (L.summary.present)
            for (const Band& b : totalBands(RenderedLine::Summary, L.summary.label, L.summary.totals, 0, n - 1))
                place(b, n > 0 ? n - 1 : -1);
    }

    bool paint(QPagedPaintDevice* device)
    {
        QPainter p;
        text.clear();
        if (!p.begin(device))
            return false;
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                device->newPage();
            paintPage(p, i);
        }
        return p.end();
    }

    QList<Page> pages;
    QList<QList<RenderedLine>> text;

private:
    const Layout& L;
    const Data& D;
    const QMap<QString, QString>& P;
    QPaintDevice* dev;
    FacedText faced;
    QFont base, bold, title;
    qreal lineH = 0, pad = 0, tableWidth = 0, y = 0;
    QList<qreal> xs, ws;
    QList<int> fieldIndex;
    QList<int> groupField; // the data's column of each group's field
    QDateTime now;
    int m_pagesTotal = 0;
    qreal m_headerH = 0, m_footerH = 0, m_titleH = 0, m_captionH = 0;
    QList<FacedText::Block> m_captions; // laid out once, drawn on every page
    QList<Band> m_rowBands;

    QFont lineFont(const TextLine& l) const
    {
        QFont f = l.bold ? bold : base;
        if (l.fontSize > 0)
            f.setPointSizeF(l.fontSize);
        return f;
    }

    qreal linesHeight(const QList<TextLine>& lines) const
    {
        qreal h = 0;
        for (const TextLine& l : lines)
            h += QFontMetricsF(lineFont(l), dev).height();
        return lines.isEmpty() ? 0 : h + pad;
    }

    qreal titleHeight() const { return m_titleH; }
    qreal captionHeight() const { return m_captionH; }

    qreal measureTitle() const
    {
        qreal h = 0;
        if (!L.title.isEmpty())
            h += QFontMetricsF(title, dev).height() * 1.3;
        h += linesHeight(L.subtitles);
        return h > 0 ? h + pad : 0;
    }

    qreal bodyHeight() const
    {
        const qreal top = m_headerH + (pages.size() == 1 ? m_titleH : 0) + m_captionH;
        return dev->height() - top - m_footerH;
    }

    qreal textHeight(const QFont& f, const QString& s, qreal width) const { return faced.height(f, s, width, true); }

    void newPage()
    {
        pages << Page();
        y = 0;
    }

    void place(Band b, int row)
    {
        const qreal room = bodyHeight();
        if (y + b.height > room && !pages.last().bands.isEmpty())
            newPage();
        // A band taller than a whole page is cut to the page.
        b.height = std::min(b.height, room);
        if (pages.last().firstRow < 0)
            pages.last().firstRow = row;
        pages.last().bands << b;
        y += b.height;
    }

    QString fieldText(int row, const QString& name) const
    {
        if (row < 0 || row >= D.rowCount())
            return QString();
        const int c = L.columnIndex(name);
        const QVariant v = D.value(row, name);
        if (c >= 0 && L.columns.at(c).field == name)
            return formatValue(L.columns.at(c), v);
        return plainText(v);
    }

    // Fills "{name}" from the built-ins, the parameters and the row's fields.
    QString fill(const QString& tpl, int row, int from, int to, int page = -1) const
    {
        QString out;
        for (int i = 0; i < tpl.size(); ++i) {
            const QChar ch = tpl.at(i);
            if (ch == QLatin1Char('{') && i + 1 < tpl.size() && tpl.at(i + 1) == QLatin1Char('{')) {
                out += ch;
                ++i;
                continue;
            }
            if (ch == QLatin1Char('}') && i + 1 < tpl.size() && tpl.at(i + 1) == QLatin1Char('}')) {
                out += ch;
                ++i;
                continue;
            }
            if (ch != QLatin1Char('{')) {
                out += ch;
                continue;
            }
            const int end = tpl.indexOf(QLatin1Char('}'), i + 1);
            if (end < 0) {
                out += tpl.mid(i);
                break;
            }
            const QString name = tpl.mid(i + 1, end - i - 1).trimmed();
            i = end;
            if (name == QLatin1String("page"))
                out += QString::number(page >= 0 ? page + 1 : int(pages.size()));
            else if (name == QLatin1String("pages"))
                out += m_pagesTotal > 0 ? QString::number(m_pagesTotal) : QString();
            else if (name == QLatin1String("date"))
                out += now.toString(QStringLiteral("yyyy/MM/dd"));
            else if (name == QLatin1String("time"))
                out += now.toString(QStringLiteral("HH:mm"));
            else if (name == QLatin1String("count"))
                out += QString::number(to >= from ? to - from + 1 : 0);
            else if (P.contains(name))
                out += P.value(name);
            else
                out += fieldText(row, name);
        }
        return out;
    }

    QString groupKey(int g, int row) const
    {
        const QString& f = L.groups.at(g).field;
        if (f.contains(QLatin1Char('{')))
            return fill(f, row, row, row);
        const int c = groupField.at(g);
        return c < 0 ? QString() : plainText(D.rows().at(row).value(c));
    }

    // The last row of the group (at level `g`) that starts at `row`.
    int groupEnd(int g, int row) const
    {
        int end = row;
        while (end + 1 < D.rowCount()) {
            bool same = true;
            for (int k = 0; k <= g && same; ++k)
                same = groupKey(k, end + 1) == groupKey(k, row);
            if (!same)
                break;
            ++end;
        }
        return end;
    }

    QString cellText(int c, int row) const
    {
        const Column& col = L.columns.at(c);
        if (!col.expr.isEmpty())
            return fill(col.expr, row, 0, D.rowCount() - 1);
        const int fi = fieldIndex.at(c);
        return fi < 0 ? QString() : formatValue(col, D.rows().at(row).value(fi));
    }

    // A row's band, laid out once for both passes: it cannot change between
    // them unless a column's template may name the page.
    Band rowBandOf(int row)
    {
        const bool fixed
            = std::none_of(L.columns.begin(), L.columns.end(), [](const Column& c) { return !c.expr.isEmpty(); });
        if (!fixed)
            return rowBand(row);
        while (m_rowBands.size() <= row)
            m_rowBands << rowBand(int(m_rowBands.size()));
        return m_rowBands.at(row);
    }

    Band rowBand(int row) const
    {
        Band b;
        b.kind = RenderedLine::Row;
        qreal h = lineH;
        for (int c = 0; c < L.columns.size(); ++c) {
            b.cells << cellText(c, row);
            // An empty cell has the height of a line and draws nothing: none kept.
            if (!L.columns.at(c).wrap || b.cells.last().isEmpty())
                continue;
            if (b.laid.isEmpty())
                b.laid.resize(L.columns.size());
            b.laid[c] = faced.layout(base, b.cells.last(), ws.at(c) - pad, true);
            h = std::max(h, b.laid.at(c).height);
        }
        b.height = h + pad;
        return b;
    }

    QList<Band> totalBands(RenderedLine::Kind kind, const QString& label, const QList<Total>& totals, int from,
                           int to) const
    {
        Band b;
        b.kind = kind;
        b.height = lineH + pad;
        int firstTotal = int(L.columns.size());
        QList<QString> cells(L.columns.size());
        for (const Total& t : totals) {
            const int c = L.columnIndex(t.column);
            if (c < 0)
                continue;
            firstTotal = std::min(firstTotal, c);
            cells[c] = totalText(c, t.func, from, to);
        }
        b.cells = cells;
        b.label = fill(label, from, from, to);
        QList<Band> out;
        if (firstTotal == 0 && !b.label.isEmpty()) {
            // No room before the totals: the label gets a line of its own.
            Band l;
            l.kind = kind;
            l.spans = true;
            l.cells << b.label;
            l.height = lineH + pad;
            out << l;
            b.label.clear();
        }
        b.labelColumns = firstTotal;
        out << b;
        return out;
    }

    QString totalText(int c, TotalFunc func, int from, int to) const
    {
        const Column& col = L.columns.at(c);
        int count = 0, numeric = 0;
        double sum = 0, mn = 0, mx = 0;
        for (int r = from; r <= to && r >= 0; ++r) {
            const QVariant v = col.expr.isEmpty() ? (fieldIndex.at(c) < 0 ? QVariant() : D.rows().at(r).value(fieldIndex.at(c)))
                                                  : QVariant(cellText(c, r));
            if (!v.isNull() && !v.toString().trimmed().isEmpty())
                ++count;
            const std::optional<double> d = toNumber(v);
            if (!d)
                continue;
            if (numeric == 0)
                mn = mx = *d;
            mn = std::min(mn, *d);
            mx = std::max(mx, *d);
            sum += *d;
            ++numeric;
        }
        switch (func) {
        case TotalFunc::Count:
            return QString::number(count);
        case TotalFunc::Sum:
            return numberText(sum, col.decimals);
        case TotalFunc::Avg:
            return numeric ? numberText(sum / numeric, col.decimals < 0 ? 2 : col.decimals) : QString();
        case TotalFunc::Min:
            return numeric ? numberText(mn, col.decimals) : QString();
        case TotalFunc::Max:
            return numeric ? numberText(mx, col.decimals) : QString();
        }
        return QString();
    }

    void paintLines(QPainter& p, const QList<TextLine>& lines, qreal& at, int page, int row,
                    QList<RenderedLine>& out, RenderedLine::Kind kind)
    {
        for (const TextLine& l : lines) {
            const QFont f = lineFont(l);
            const qreal h = QFontMetricsF(f, dev).height();
            const QRectF r(0, at, dev->width(), h);
            const QString left = fill(l.left, row, 0, D.rowCount() - 1, page);
            const QString center = fill(l.center, row, 0, D.rowCount() - 1, page);
            const QString right = fill(l.right, row, 0, D.rowCount() - 1, page);
            faced.draw(p, r, Qt::AlignLeft | Qt::AlignVCenter, f, left);
            faced.draw(p, r, Qt::AlignHCenter | Qt::AlignVCenter, f, center);
            faced.draw(p, r, Qt::AlignRight | Qt::AlignVCenter, f, right);
            QStringList parts;
            for (const QString& s : {left, center, right})
                if (!s.isEmpty())
                    parts << s;
            out << RenderedLine{kind, parts};
            at += h;
        }
        if (!lines.isEmpty())
            at += pad;
    }

    // A cell's text; `laid` is the text as the band measured it, when it did.
    void cell(QPainter& p, int c, qreal top, qreal h, const QString& s, const QFont& f, Qt::Alignment align, bool wrap,
        const FacedText::Block* laid = nullptr)
    {
        const QRectF box(xs.at(c), top, ws.at(c), h);
        if (L.grid)
            p.drawRect(box);
        const QRectF inner = box.adjusted(pad / 2, pad / 2, -pad / 2, -pad / 2);
        int flags = int(align);
        flags |= wrap ? (Qt::TextWordWrap | Qt::AlignTop) : Qt::AlignVCenter;
        if (laid)
            faced.draw(p, inner, flags, *laid);
        else
            faced.draw(p, inner, flags, f, s);
    }

    void paintPage(QPainter& p, int page)
    {
        QList<RenderedLine> out;
        const int row = pages.at(page).firstRow;
        qreal at = 0;
        paintLines(p, L.pageHeader, at, page, row, out, RenderedLine::PageHeader);
        if (page == 0 && titleHeight() > 0) {
            const qreal start = at;
            if (!L.title.isEmpty()) {
                const qreal h = QFontMetricsF(title, dev).height() * 1.3;
                const QString t = fill(L.title, row, 0, D.rowCount() - 1, page);
                faced.draw(p, QRectF(0, at, dev->width(), h), Qt::AlignCenter, title, t);
                out << RenderedLine{RenderedLine::Title, {t}};
                at += h;
            }
            paintLines(p, L.subtitles, at, page, row, out, RenderedLine::Title);
            at = start + titleHeight();
        }
        // Column captions on every page.
        const qreal ch = captionHeight();
        QStringList captions;
        for (int c = 0; c < L.columns.size(); ++c) {
            cell(p, c, at, ch, L.columns.at(c).caption, bold, Qt::AlignHCenter, true, &m_captions.at(c));
            captions << L.columns.at(c).caption;
        }
        if (!L.grid) {
            p.drawLine(QPointF(0, at), QPointF(tableWidth, at));
            p.drawLine(QPointF(0, at + ch), QPointF(tableWidth, at + ch));
        }
        out << RenderedLine{RenderedLine::Captions, captions};
        at += ch;

        for (const Band& b : pages.at(page).bands) {
            switch (b.kind) {
            case RenderedLine::Row:
                for (int c = 0; c < L.columns.size(); ++c)
                    cell(p, c, at, b.height, b.cells.at(c), base, L.columns.at(c).align, L.columns.at(c).wrap,
                        L.columns.at(c).wrap && !b.cells.at(c).isEmpty() ? &b.laid.at(c) : nullptr);
                out << RenderedLine{b.kind, b.cells};
                break;
            case RenderedLine::GroupHeader:
            case RenderedLine::GroupFooter:
            case RenderedLine::Summary:
                if (b.spans) {
                    faced.draw(p, QRectF(pad / 2, at, tableWidth - pad, b.height), Qt::AlignLeft | Qt::AlignVCenter,
                        bold, b.cells.first());
                    out << RenderedLine{b.kind, b.cells};
                    break;
                }
                {
                    if (!L.grid)
                        p.drawLine(QPointF(0, at), QPointF(tableWidth, at));
                    if (b.kind == RenderedLine::Summary && !L.grid)
                        p.drawLine(QPointF(0, at + pad / 4), QPointF(tableWidth, at + pad / 4));
                    QStringList cells = b.cells;
                    if (b.labelColumns > 0) {
                        qreal w = 0;
                        for (int c = 0; c < b.labelColumns; ++c)
                            w += ws.at(c);
                        faced.draw(
                            p, QRectF(pad / 2, at, w - pad, b.height), Qt::AlignLeft | Qt::AlignVCenter, bold, b.label);
                        if (L.grid)
                            p.drawRect(QRectF(0, at, w, b.height));
                        cells[0] = b.label;
                    }
                    for (int c = b.labelColumns; c < L.columns.size(); ++c)
                        cell(p, c, at, b.height, b.cells.at(c), bold, L.columns.at(c).align, false);
                    out << RenderedLine{b.kind, cells};
                }
                break;
            default:
                break;
            }
            at += b.height;
        }
        qreal bottom = dev->height() - m_footerH + pad;
        paintLines(p, L.pageFooter, bottom, page, row, out, RenderedLine::PageFooter);
        text << out;
    }
};

} // namespace

Data::Data(const QStringList& columns, const QList<QVariantList>& rows)
    : m_columns(columns)
    , m_rows(rows)
{
}

Data Data::fromQuery(QSqlQuery& query)
{
    Data d;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        d.m_columns << rec.fieldName(i);
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << query.value(i);
        d.m_rows << row;
    }
    return d;
}

Data Data::fromModel(const QAbstractItemModel& model)
{
    Data d;
    QAbstractItemModel& m = const_cast<QAbstractItemModel&>(model);
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
    const auto* sql = qobject_cast<const QSqlQueryModel*>(&model);
    for (int c = 0; c < model.columnCount(); ++c)
        d.m_columns << (sql ? sql->record().fieldName(c) : model.headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < model.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.data(model.index(r, c), Qt::EditRole);
        d.m_rows << row;
    }
    return d;
}

int Data::indexOf(const QString& name) const
{
    const int exact = int(m_columns.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Data::value(int row, const QString& name) const
{
    const int c = indexOf(name);
    if (c < 0 || row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows.at(row).value(c);
}

QString formatValue(const Column& column, const QVariant& value)
{
    if (value.isNull() && column.format != QLatin1String("logical"))
        return QString();
    if (!column.map.isEmpty()) {
        const QString key = plainText(value).trimmed();
        if (column.map.contains(key))
            return column.map.value(key);
    }
    if (column.format == QLatin1String("date") || column.format == QLatin1String("datetime")) {
        if (value.toString().trimmed().isEmpty())
            return QString();
        const std::optional<Stamp> t = parseDateTime(value);
        if (!t)
            return value.toString();
        const QString day = t->date.toString(QStringLiteral("yyyy/MM/dd"));
        if (column.format == QLatin1String("date"))
            return day;
        return day + QLatin1Char(' ') + t->time.toString(QStringLiteral("HH:mm"));
    }
    if (column.format == QLatin1String("number")) {
        const std::optional<double> d = toNumber(value);
        return d ? numberText(*d, column.decimals) : value.toString();
    }
    if (column.format == QLatin1String("logical"))
        return truthy(value) ? column.trueText : column.falseText;
    return plainText(value);
}

Report::Report(const Layout& layout, const Data& data)
    : m_layout(layout)
    , m_data(data)
{
}

QStringList Report::missingFields() const
{
    QStringList out;
    for (const Column& c : m_layout.columns)
        if (!c.field.isEmpty() && m_data.indexOf(c.field) < 0)
            out << c.field;
    for (const Group& g : m_layout.groups)
        if (!g.field.contains(QLatin1Char('{')) && m_data.indexOf(g.field) < 0)
            out << g.field;
    return out;
}

bool Report::check(QString* error) const
{
    const QStringList missing = missingFields();
    if (missing.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: the data has no column %2").arg(m_layout.name, missing.join(QStringLiteral(", ")));
    return false;
}

void Report::setParameter(const QString& name, const QString& value)
{
    m_params.insert(name, value);
}

void Report::applyPageLayout(QPagedPaintDevice* device) const
{
    device->setPageLayout(QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, m_layout.margins,
                                      QPageLayout::Millimeter));
}

bool Report::render(QPagedPaintDevice* device)
{
    if (!device || device->width() <= 0 || device->height() <= 0)
        return false;
    Engine engine(m_layout, m_data, m_params, device);
    // Twice: the first pass counts the pages that "{pages}" shows.
    engine.paginate(0);
    engine.paginate(int(engine.pages.size()));
    const bool painted = engine.paint(device);
    m_text = engine.text;
    return painted;
}

bool Report::writePdf(const QString& path, QString* error)
{
    if (!check(error))
        return false;
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Varnel"));
        writer.setTitle(m_layout.title);
        applyPageLayout(&writer);
        if (!render(&writer)) {
            if (error)
                *error = path + QStringLiteral(": the report could not be drawn (no room on the page, or the file cannot be written)");
            return false;
        }
    }
    // The writer reports no failure of its own; the file tells.
    const QFileInfo written(path);
    if (!written.exists() || written.size() == 0) {
        if (error)
            *error = path + QStringLiteral(": the file could not be written");
        return false;
    }
    return true;
}

bool Report::print(QPrinter* printer)
{
    applyPageLayout(printer);
    return render(printer);
}

void Report::setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

void Report::preview(QWidget* parent)
{
    if (previewHandler()) {
        previewHandler()(*this);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    applyPageLayout(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(m_layout.title.isEmpty() ? m_layout.name : m_layout.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* p) { render(p); });
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

bool previewReport(const QString& name, const Data& data, const QMap<QString, QString>& parameters, QWidget* parent,
                   QString* error)
{
    Layout layout;
    if (!loadLayout(name, &layout, error))
        return false;
    Report r(layout, data);
    if (!r.check(error))
        return false;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        r.setParameter(it.key(), it.value());
    r.preview(parent);
    return true;
}

} // namespace report
