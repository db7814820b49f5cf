// Rows per second from data to a PDF file, for a report the size of a month's
// attendance detail: grouped by person, with a wrapped column and totals.
#include "platform/report/report.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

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

void renderPdf(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QList<QVariantList> data;
    for (int i = 0; i < rows; ++i)
        data << QVariantList{QStringLiteral("%1").arg(i / 60, 6, 10, QLatin1Char('0')), QStringLiteral("張三"),
                             QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("遲到"),
                             i % 17, i % 5 == 0 ? QStringLiteral("交通堵塞，經主管核准後補登記，另附證明文件一份") : QString()};
    report::Layout layout;
    report::parseLayout(kLayout, &layout);
    const report::Data d({"no", "name", "day", "verdict", "minutes", "note"}, data);
    QTemporaryDir dir;
    for (auto _ : state) {
        report::Report r(layout, d);
        r.setParameter(QStringLiteral("kaoqingriqi"), QStringLiteral("2026/12/01─2026/12/31"));
        if (!r.writePdf(dir.filePath(QStringLiteral("bench.pdf"))))
            state.SkipWithError("the PDF could not be written");
        benchmark::DoNotOptimize(r.pageCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(renderPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
