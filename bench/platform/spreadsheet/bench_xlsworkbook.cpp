// The spreadsheet writer against its bare baseline, in the same run: a workbook
// of swipe records (8 columns: texts in Big5, Chinese and not, and a date) set
// cell by cell and saved, beside writing the very same bytes to a file the same
// way (a temporary file committed over the target). Each line reports the
// writer's time, the baseline's (baseline_ms) and the ratio (x_baseline).
#include "platform/spreadsheet/xlsworkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>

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
    static const QString departments[]
        = { QStringLiteral("研發部            "), QStringLiteral("財務部            "), QStringLiteral("人力資源部        ") };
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

spreadsheet::XlsWorkbook workbook(const QList<Row>& rows)
{
    spreadsheet::XlsWorkbook book;
    book.setHeaderRows(1);
    const QStringList header { QStringLiteral("用戶工號"), QStringLiteral("用戶姓名"), QStringLiteral("卡號"),
        QStringLiteral("日期"), QStringLiteral("時間"), QStringLiteral("控制器編號"), QStringLiteral("門號"),
        QStringLiteral("部門") };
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

// The bare baseline: the same bytes, through a temporary file committed over the target.
bool writeSameBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
        && file.commit();
}

void writeWorkbook(benchmark::State& state)
{
    const int cells = int(state.range(0));
    const QList<Row> rows = swipeRows(cells / 8);
    const QByteArray same = workbook(rows).bytes();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program.xls"));
    const QString baseline = dir.filePath(QStringLiteral("baseline.xls"));
    double programSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool written = workbook(rows).saveAs(program);
        const double p = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const bool copied = writeSameBytes(baseline, same);
        const double b = double(t.nsecsElapsed()) / 1e9;
        if (!written || !copied) {
            state.SkipWithError("a file could not be written");
            break;
        }
        state.SetIterationTime(p);
        programSeconds += p;
        baselineSeconds += b;
    }
    state.SetItemsProcessed(state.iterations() * cells);
    state.SetBytesProcessed(state.iterations() * same.size());
    state.counters["baseline_ms"] = benchmark::Counter(baselineSeconds * 1000 / double(state.iterations()));
    state.counters["x_baseline"] = benchmark::Counter(baselineSeconds > 0 ? programSeconds / baselineSeconds : 0);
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
