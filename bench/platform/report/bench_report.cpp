// A report the size of a month's attendance detail (grouped by person, with a
// wrapped column and totals) from its rows to a PDF file, beside its bare
// baseline in the same run: QPainter drawing the same texts of the same pages
// straight onto a QPdfWriter of the same page, in the same fonts and columns
// (each row's height measured once, the captions' once for all pages, the
// wrapped column broken by Qt's own word wrap), with the page breaks the report
// made.
#include "bench/support/bare.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The rows are built once; each iteration then has a Report write them to one PDF, takes the
// finished pages back from it, and times BarePdf drawing those same lines to a second PDF. Report
// must run first, because its page breaks, texts and page setup are the input of the baseline.
// BarePdf keeps a single vertical position per page: every line draws itself there and returns the
// height it used, which places the next one. Fetching the texts falls outside both timings.
const QByteArray kLayout = R"({
    "title": "考勤明細 {kaoqingriqi}", "page": {"orientation": "landscape"},
    "pageFooter": [{"center": "第 {page} 頁，共 {pages} 頁"}],
    "columns": [{"caption": "用戶編號", "field": "no", "width": 20}, {"caption": "姓名", "field": "name", "width": 24},
                {"caption": "日期", "field": "day", "width": 26, "format": "date"},
                {"caption": "審定項", "field": "verdict", "width": 18}, {"caption": "分鐘", "field": "minutes", "width": 16,
                 "align": "right", "format": "number", "decimals": 0},
                {"caption": "備註", "field": "note", "width": 80, "wrap": true}],
    "groups": [{"field": "no", "header": "{no} {name}", "footer": "小計",
                "totals": [{"column": "minutes", "func": "sum"}]}],
    "summary": {"label": "合計 {count} 條", "totals": [{"column": "minutes", "func": "sum"}]}
})";

// The bare baseline: every line of every page drawn with QPainter::drawText in
// its columns' cells. A line's height is that of its tallest cell.
class BarePdf {
public:
    // The writer must already have its page layout and resolution, since the fonts are measured
    // against it and the column widths are converted with its dpi.
    BarePdf(const report::Layout& layout, QPdfWriter* writer)
        : L(layout)
        , w(writer)
    {
        base.setFamilies({ QStringLiteral("DejaVu Sans"), L.fontFamily });
        base.setPointSizeF(L.fontSize);
        bold = base;
        bold.setBold(true);
        title = bold;
        title.setPointSizeF(L.titleSize);
        lineH = QFontMetricsF(base, w).height();
        pad = lineH * 0.3;
        // Column widths are in millimetres: at 1200 dpi, for example, a millimetre is about 47.2
        // units, so a 20 mm column takes about 945. Running sums give the left edges, here 0, 20,
        // 44 mm and so on, up to a table width of 184 mm.
        const qreal pxPerMm = w->logicalDpiX() / 25.4;
        qreal x = 0;
        for (const report::Column& c : L.columns) {
            xs << x;
            ws << c.width * pxPerMm;
            x += c.width * pxPerMm;
        }
        tableWidth = x;
    }

    bool draw(const QList<QList<report::RenderedLine>>& pages)
    {
        QPainter p;
        if (!p.begin(w))
            return false;
        for (int page = 0; page < pages.size(); ++page) {
            // Beginning the painter already opens the first page, so a new one is asked for only
            // between pages; otherwise the file would start with a blank page.
            if (page > 0)
                w->newPage();
            qreal at = 0;
            for (const report::RenderedLine& line : pages.at(page))
                at += drawLine(p, line, at);
        }
        return p.end();
    }

private:
    qreal height(const QFont& f, const QString& s, qreal width) const
    {
        // The height of 1e6 is only a bound too large to matter, so the width alone decides where
        // the text wraps.
        return QFontMetricsF(f, w).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, s).height();
    }

    // A line of cells; `known` is its height when it was measured before.
    qreal cells(QPainter& p, const QStringList& texts, qreal at, const QFont& f, bool captions, qreal known = -1)
    {
        qreal h = known;
        if (h < 0) {
            // Cells that don't wrap are not measured, as one line of text is the minimum anyway.
            // With lineH 100 and pad 30, a note wrapped to two lines of 100 gives 200 + 30 = 230.
            h = lineH;
            for (int c = 0; c < texts.size(); ++c)
                if (captions || L.columns.at(c).wrap)
                    h = std::max(h, height(f, texts.at(c), ws.at(c) - pad));
            h += pad;
        }
        p.setFont(f);
        for (int c = 0; c < texts.size(); ++c) {
            const bool wrap = captions || L.columns.at(c).wrap;
            // Wrapped text starts at the top of its cell, while single-line cells are centred
            // against a taller neighbour.
            const int flags = int(captions ? Qt::AlignHCenter : L.columns.at(c).align)
                | (wrap ? Qt::TextWordWrap | Qt::AlignTop : Qt::AlignVCenter);
            // Half a pad off each side leaves the width ws - pad that the height was measured
            // with, so the text breaks into the same lines when drawn.
            p.drawText(
                QRectF(xs.at(c), at, ws.at(c), h).adjusted(pad / 2, pad / 2, -pad / 2, -pad / 2), flags, texts.at(c));
        }
        return h;
    }

    qreal drawLine(QPainter& p, const report::RenderedLine& line, qreal at)
    {
        using K = report::RenderedLine;
        // value() yields an empty string for a line without cells, where at() would be out of
        // range.
        const QString first = line.cells.value(0);
        switch (line.kind) {
        case K::Title: {
            const qreal h = QFontMetricsF(title, w).height() * 1.3;
            p.setFont(title);
            p.drawText(QRectF(0, at, w->width(), h), Qt::AlignCenter, first);
            return h + pad;
        }
        case K::Captions: {
            // The same captions on every page: measured on the first.
            const qreal h = captionH = cells(p, line.cells, at, bold, true, captionH);
            p.drawLine(QPointF(0, at), QPointF(tableWidth, at));
            p.drawLine(QPointF(0, at + h), QPointF(tableWidth, at + h));
            return h;
        }
        case K::Row:
            return cells(p, line.cells, at, base, false);
        // The header is one text across the whole table, not tied to a column, and stays on a
        // single line.
        case K::GroupHeader: {
            const qreal h = lineH + pad;
            p.setFont(bold);
            p.drawText(QRectF(pad / 2, at, tableWidth - pad, h), Qt::AlignLeft | Qt::AlignVCenter, first);
            return h;
        }
        case K::GroupFooter:
        case K::Summary:
            p.drawLine(QPointF(0, at), QPointF(tableWidth, at));
            return cells(p, line.cells, at, bold, false);
        case K::PageFooter: {
            const qreal h = QFontMetricsF(base, w).height();
            // Placed from the bottom of the page, whatever the current position; returning 0 keeps
            // it from moving the lines that follow.
            const QRectF r(0, w->height() - h - pad, w->width(), h);
            p.setFont(base);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, first);
            return 0;
        }
        case K::PageHeader:
            break;
        }
        return 0;
    }

    // Neither the layout nor the writer is owned; both must outlive this object.
    const report::Layout& L;
    QPdfWriter* w;
    QFont base, bold, title;
    qreal lineH = 0, pad = 0, tableWidth = 0;
    // Negative until the first captions are measured; after that cells() returns the known value
    // unchanged.
    qreal captionH = -1;
    QList<qreal> xs, ws;
};

void renderPdf(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QList<QVariantList> data;
    // Sixty rows share a number, so 1000 rows make 17 groups, the last of 40. Days stay within 1
    // to 28, and every fifth row carries a long note for the wrapped column.
    for (int i = 0; i < rows; ++i)
        data << QVariantList { QStringLiteral("%1").arg(i / 60, 6, 10, QLatin1Char('0')), QStringLiteral("張三"),
            QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("遲到"), i % 17,
            i % 5 == 0 ? QStringLiteral("交通堵塞，經主管核准後補登記，另附證明文件一份") : QString() };
    report::Layout layout;
    report::parseLayout(kLayout, &layout);
    const report::Data d({ "no", "name", "day", "verdict", "minutes", "note" }, data);
    QTemporaryDir dir;
    const QString programFile = dir.filePath(QStringLiteral("program.pdf"));
    const QString bareFile = dir.filePath(QStringLiteral("bare.pdf"));
    benchsupport::Pair pair;
    int pages = 0;
    for (auto _ : state) {
        report::Report r(layout, d);
        r.setParameter(QStringLiteral("kaoqingriqi"), QStringLiteral("2026/12/01─2026/12/31"));
        bool ok = false;
        const double program = benchsupport::seconds([&] { ok = r.writePdf(programFile); });
        pages = r.pageCount();
        // The same pages, their texts taken from the report.
        const QList<QList<report::RenderedLine>> text = r.pages();
        const double bare = benchsupport::seconds([&] {
            // The writer lives inside the timed block, so its destruction counts too and the file
            // is closed before its size is checked.
            QPdfWriter writer(bareFile);
            writer.setCreator(QStringLiteral("Varnel"));
            writer.setTitle(layout.title);
            // Must precede BarePdf, whose constructor reads the writer's metrics.
            r.applyPageLayout(&writer);
            // draw() stands first so that the baseline runs even when the report failed, while
            // that failure is still kept.
            ok = BarePdf(layout, &writer).draw(text) && ok;
        });
        if (!ok || QFileInfo(bareFile).size() == 0)
            state.SkipWithError("a PDF could not be written");
        pair.add(program, bare);
        // Only the report's time becomes the benchmark's own; the baseline's goes to the pair.
        state.SetIterationTime(program);
    }
    pair.report(state);
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(renderPdf)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which reads it when constructed; a platform already chosen in the
    // environment is kept, otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
