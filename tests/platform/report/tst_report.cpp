/*
 * Checks the report engine from layout parsing through to finished pages. A test takes a Layout
 * from JSON text or a named layout, pairs it with Data in a Report, renders that to a PDF, printer
 * or preview, and then reads back the result. Structure is checked on the rendered lines kept by
 * the Report, which linesOf filters by kind, while finished output is checked through the poppler
 * tools. Parameters and the test clock are set before rendering, because the expected titles and
 * dates depend on them. The picture comparison draws one Report both ways and measures text ink in
 * both directions, so lost and added ink each count.
 */
#include "platform/report/report.h"
#include "platform/runtime/progfolder.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using report::Data;
using report::Layout;
using report::RenderedLine;
using report::Report;

namespace {

// The text of a PDF as poppler reads it. Compatibility forms (the PDF maps some
// ideographs to their radical code points) are folded, as a search would.
QString pdfText(const QString& path)
{
    // Starts pdftotext with "-" as its output file, so the text arrives on standard output and no
    // file is left behind. The -layout option keeps cells that share a line in the PDF on one line
    // of text, which the row pattern in ygjcToPdfReadsBack relies on. A tool that fails to start,
    // runs past 30 seconds or exits with an error gives an empty string, so callers must test for
    // that before they search the text.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Puts expected text into the same normal form that pdfText gives to what it reads. Comparing an
// unfolded literal with that text could fail on characters that look alike but have different code
// points.
QString fold(const QString& s)
{
    return s.normalized(QString::NormalizationForm_KC);
}

// Only warns when the JSON is refused and still returns the layout, so a mistake in a test's own
// literal shows up as a warning followed by failing comparisons. Tests of the refusals themselves
// call report::parseLayout directly.
Layout parse(const QByteArray& json)
{
    Layout l;
    QString error;
    if (!report::parseLayout(json, &l, &error))
        qWarning() << error;
    return l;
}

// Keeps page order, and line order within a page. Where a kind occurs once per page, as the page
// headers and footers do in groupsTotalsAndPages, index 0 is therefore the first page and index 1
// the second. The report must have been rendered beforehand.
QList<RenderedLine> linesOf(const Report& r, RenderedLine::Kind kind)
{
    QList<RenderedLine> out;
    for (const auto& page : r.pages())
        for (const RenderedLine& l : page)
            if (l.kind == kind)
                out << l;
    return out;
}

Data rewardRows()
{
    // The column names must match the fields of the ygjc layout, since cells are looked up by
    // name. The first reason is long enough to need wrapping and ends in 結尾, so finding those two
    // characters in the PDF shows that its tail survived. The dates are ISO text, which the report
    // shows with slashes.
    return Data({QStringLiteral("用戶編號"), QStringLiteral("用戶姓名"), QStringLiteral("用戶工號"),
                 QStringLiteral("賞罰日期"), QStringLiteral("賞罰類型"), QStringLiteral("賞罰原因")},
                {{QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("A00001"),
                  QStringLiteral("2026-12-21"), QStringLiteral("獎勵"),
                  QStringLiteral("全年無遲到早退，考勤優良，特此獎勵以資鼓勵並望其他同仁以此為榜樣結尾")},
                 {QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("A00002"),
                  QStringLiteral("2026-12-22"), QStringLiteral("大過"), QStringLiteral("曠職")}});
}

// The first page of a print preview at `zoom`, as the operator's screen shows it.
QImage previewPage(Report& r, qreal zoom)
{
    // The printer is declared before the preview that holds a pointer to it, so it is destroyed
    // after it. The report's page layout is applied first because the preview takes its paper size
    // from this printer.
    QPrinter printer(QPrinter::HighResolution);
    r.applyPageLayout(&printer);
    QPrintPreviewWidget preview(&printer);
    // Connected before show(), since showing the widget may already ask for the pages. The lambda
    // holds the report by reference, which is sound because the preview ends with this function.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&r](QPrinter* p) { r.render(p); });
    // Custom zoom keeps the given factor in force; the fitting modes would derive one from the
    // window size instead.
    preview.setZoomMode(QPrintPreviewWidget::CustomZoom);
    preview.setZoomFactor(zoom);
    preview.resize(1800, 1400);
    preview.show();
    // A window that never reaches the screen gives a null image, which the caller checks before
    // using its size.
    if (!QTest::qWaitForWindowExposed(&preview))
        return QImage();
    // Draws the pages again now that the window has its final size, then lets the pending events
    // run so that the scene is settled before its items are measured.
    preview.updatePreview();
    QCoreApplication::processEvents();
    auto* view = preview.findChild<QGraphicsView*>();
    // The scene's item list follows stacking order, not page order, so the first page is found as
    // the item with the smallest y. The width limit of 100 passes over small items that are not
    // pages.
    const QGraphicsItem* first = nullptr;
    for (const QGraphicsItem* item : view->scene()->items())
        if (item->boundingRect().width() > 100 && (!first || item->scenePos().y() < first->scenePos().y()))
            first = item;
    if (!first)
        return QImage();
    // A page item is its paper with a margin of shadow about it.
    const QRectF bounds = first->boundingRect();
    // The item's origin is the corner of the paper, so the bounds begin at a negative offset equal
    // to the margin. Taking that margin off twice leaves the paper: bounds starting at (-5, -5)
    // and measuring 110 by 150 give a paper of 100 by 140.
    const QRectF paper(first->scenePos(), bounds.size() - 2 * QSizeF(-bounds.left(), -bounds.top()));
    // Must come before mapFromScene, whose result depends on where the view is scrolled.
    view->centerOn(paper.center());
    const QTransform scale = view->transform();
    // The corner is mapped through the view, but the size is scaled and rounded on its own, so it
    // does not vary with the scroll position. A paper 800 wide at a scale of 1.05 gives 840
    // pixels.
    const QRect onScreen(view->mapFromScene(paper.topLeft()),
        QSize(qRound(paper.width() * scale.m11()), qRound(paper.height() * scale.m22())));
    return view->viewport()->grab(onScreen).toImage();
}

// The first page of a PDF drawn by poppler at the given pixel size.
QImage pdfPage(const QString& pdf, const QSize& size)
{
    // Writes the picture next to the PDF and loads it from there, so it disappears with the
    // caller's temporary folder. With -singlefile the output is named exactly stem plus ".png",
    // without a page number, which is what the final load expects. Both -scale-to options are
    // given so that the picture matches the requested size in each direction. Any failure gives a
    // null image.
    QProcess p;
    const QString stem = pdf + QStringLiteral("-page");
    p.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-scale-to-x"), QString::number(size.width()),
            QStringLiteral("-scale-to-y"), QString::number(size.height()), pdf, stem });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(stem + QStringLiteral(".png"));
}

// The share of one picture's firm text ink that the other lacks within two
// pixels about it: text drawn smaller, moved or cut shows here; the two
// rasterisers' own weights and anti-aliasing do not. The table's rules (runs of
// ink longer than any stroke of a glyph) are left out: the preview draws them
// as the faint hairlines they are on paper.
double inkMissing(const QImage& from, const QImage& in)
{
    // Coordinates past the border are clamped to the nearest pixel, so the search around a pixel
    // near the edge needs no bounds checks of its own.
    auto gray = [](const QImage& img, int x, int y) {
        return qGray(img.pixel(std::clamp(x, 0, img.width() - 1), std::clamp(y, 0, img.height() - 1)));
    };
    const int w = from.width(), h = from.height(), rule = 40;
    QList<bool> firm(w * h);
    // Grey runs from 0 for black to 255 for white. Ink has to be darker than 110 to be looked for,
    // yet anything darker than 210 counts as finding it below, so a stroke that one rasteriser
    // draws more lightly still matches.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            firm[y * w + x] = gray(from, x, y) < 110;
    QList<bool> onRule(w * h);
    // Marks the runs of `rule` pixels or more along each of `lines` lines of `length`.
    auto markRules = [&](int lines, int length, auto at) {
        // The inner loop goes one step past the end so that a run touching the border is closed
        // too, and the test b < length comes first to keep that extra step from reading outside
        // the list. Ink from 10 to 54 is closed at b = 55 with run = 45, which reaches 40, so
        // pixels 10 to 54 are marked. A run of 39 stays counted as text.
        for (int a = 0; a < lines; ++a)
            for (int b = 0, run = 0; b <= length; ++b) {
                if (b < length && firm[at(a, b)]) {
                    ++run;
                    continue;
                }
                if (run >= rule)
                    for (int k = b - run; k < b; ++k)
                        onRule[at(a, k)] = true;
                run = 0;
            }
    };
    // The first pass marks horizontal rules and the second vertical ones; the two lambdas swap the
    // roles of line and position over the same row-by-row list.
    markRules(h, w, [w](int y, int x) { return y * w + x; });
    markRules(w, h, [w](int x, int y) { return y * w + x; });
    qint64 total = 0, missing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!firm[y * w + x] || onRule[y * w + x])
                continue;
            ++total;
            bool found = false;
            // Searches the 5 by 5 square around the pixel and stops at the first ink found.
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = gray(in, x + dx, y + dy) < 210;
            if (!found)
                ++missing;
        }
    // A picture with no text ink gives 1.0 instead of dividing by zero, so a blank page fails the
    // comparison and does not pass as a perfect match. With 3 of 1000 pixels unmatched the result
    // is 0.003.
    return total ? double(missing) / double(total) : 1.0;
}

} // namespace

// Qt Test runs each private slot as a test, except init, which it calls before every test function
// and every data row, and the slots ending in _data, which supply the rows for the slot of the
// same name.
class TstReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Setting the folder afresh each time keeps a test that works in another program folder from
    // influencing the next one.
    void init()
    {
        // The layouts as the build copies them into the program's folder.
        rt::setProgramFolder(qEnvironmentVariable("VARNEL_PROGRAM_DIR"));
    }

    void ygjcToPdfReadsBack()
    {
        // A missing tool fails the test instead of skipping it, so a machine without it cannot
        // report success.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is missing: run scripts/setup");
        // The report prints the current date, so the clock is held at the day expected below as
        // 2026/12/23.
        testsupport::TestClock clock(QDateTime(QDate(2026, 12, 23), QTime(10, 0)));
        Layout layout;
        QString error;
        QVERIFY2(report::loadLayout(QStringLiteral("ygjc"), &layout, &error), qPrintable(error));
        Report r(layout, rewardRows());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ygjc.pdf"));
        QVERIFY2(r.writePdf(pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        // Narrow blanks between words may not come back as blanks.
        const QString packed = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        // Blanks are taken out of the expected text as well, because the text it is sought in has
        // none: "共 2 條" is looked for as "共2條".
        for (const char* s : {"用戶賞罰信息", "用戶編號", "用戶姓名", "用戶工號", "賞罰日期", "賞罰類型", "賞罰原因",
                              "列印日期:2026/12/23", "共 2 條", "第 1 頁,共 1 頁"})
            QVERIFY2(packed.contains(fold(QString::fromUtf8(s)).remove(QLatin1Char(' '))), s);
        // A row, its cells in column order on one line.
        const QRegularExpression row(fold(QStringLiteral("000001\\s+張三\\s+A00001\\s+2026/12/21\\s+獎勵")));
        QVERIFY2(text.contains(row), qPrintable(text));
        // The long reason wraps inside its column rather than being cut.
        QVERIFY(text.contains(fold(QStringLiteral("結尾"))));
        QVERIFY(text.contains(fold(QStringLiteral("李四"))));
    }

    // Each row pairs a faulty layout with a fragment its error message must contain. For readable
    // JSON that fragment is the path of the offending key, with list positions counted from zero,
    // as in groups[0].totals[0].func. Broken JSON has no such path, so its message has to give an
    // offset.
    void layoutErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("names");
        QTest::newRow("not json") << QByteArray("{\"title\": ") << "offset";
        QTest::newRow("no columns") << QByteArray("{\"title\": \"t\"}") << "columns";
        QTest::newRow("column without field") << QByteArray("{\"columns\": [{\"caption\": \"a\"}]}") << "columns[0]";
        QTest::newRow("bad align") << QByteArray("{\"columns\": [{\"field\": \"a\", \"align\": \"middle\"}]}")
                                   << "columns[0].align";
        QTest::newRow("bad format") << QByteArray("{\"columns\": [{\"field\": \"a\", \"format\": \"money\"}]}")
                                    << "columns[0].format";
        QTest::newRow("width not a number") << QByteArray("{\"columns\": [{\"field\": \"a\", \"width\": \"wide\"}]}")
                                            << "columns[0].width";
        QTest::newRow("total of no column")
            << QByteArray("{\"columns\": [{\"field\": \"a\"}], \"summary\": {\"totals\": [{\"column\": \"b\"}]}}")
            << "summary.totals[0].column";
        QTest::newRow("bad total func") << QByteArray("{\"columns\": [{\"field\": \"a\"}], \"groups\": [{\"field\": "
                                                      "\"a\", \"totals\": [{\"column\": \"a\", \"func\": \"median\"}]}]}")
                                        << "groups[0].totals[0].func";
        QTest::newRow("group without field") << QByteArray("{\"columns\": [{\"field\": \"a\"}], \"groups\": [{}]}")
                                             << "groups[0].field";
        QTest::newRow("bad orientation")
            << QByteArray("{\"page\": {\"orientation\": \"sideways\"}, \"columns\": [{\"field\": \"a\"}]}")
            << "page.orientation";
    }

    void layoutErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, names);
        Layout l;
        QString error;
        QVERIFY(!report::parseLayout(json, &l, &error));
        QVERIFY2(error.contains(names), qPrintable(error));
    }

    void missingLayoutNamesItsFile()
    {
        testsupport::TempProgramFolder folder;
        Layout l;
        QString error;
        // The temporary program folder holds no such layout yet, so the load fails and its message
        // must show where the file was expected.
        QVERIFY(!report::loadLayout(QStringLiteral("custlist"), &l, &error));
        QVERIFY2(error.contains(QStringLiteral("REPORTS/custlist.rpt")), qPrintable(error));
        // Found without regard to the case of the folder and the file.
        QVERIFY(folder.write(QStringLiteral("reports/CustList.rpt"), "{\"columns\": [{\"field\": \"a\"}]}"));
        QVERIFY2(report::loadLayout(QStringLiteral("custlist"), &l, &error), qPrintable(error));
        // The layout carries the name it was asked for, not the spelling of the file, which is
        // CustList.rpt here.
        QCOMPARE(l.name, QStringLiteral("custlist"));
    }

    // A decimals value of -1 means that no fixed number of places is asked for, so 7 stays "7",
    // while 1 turns the text " 12 " into "12.0". Date text is accepted in three spellings and
    // shown in one. Text that is no valid date, such as month 13, is shown unchanged so that the
    // reader still sees what was stored.
    void formatValue_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << "" << -1 << QVariant(QStringLiteral("甲")) << "甲";
        QTest::newRow("null") << "" << -1 << QVariant() << "";
        QTest::newRow("date from iso text") << "date" << -1 << QVariant(QStringLiteral("2026-03-05")) << "2026/03/05";
        QTest::newRow("date from slashes") << "date" << -1 << QVariant(QStringLiteral("2026/03/05")) << "2026/03/05";
        QTest::newRow("date from compact") << "date" << -1 << QVariant(QStringLiteral("20260305")) << "2026/03/05";
        QTest::newRow("date value") << "date" << -1 << QVariant(QDate(2026, 3, 5)) << "2026/03/05";
        QTest::newRow("empty date") << "date" << -1 << QVariant(QStringLiteral("  ")) << "";
        QTest::newRow("not a date stays") << "date" << -1 << QVariant(QStringLiteral("無")) << "無";
        QTest::newRow("impossible date stays")
            << "date" << -1 << QVariant(QStringLiteral("2026-13-05")) << "2026-13-05";
        QTest::newRow("datetime") << "datetime" << -1 << QVariant(QStringLiteral("2026-03-05 07:08:09"))
                                  << "2026/03/05 07:08";
        QTest::newRow("number decimals") << "number" << 2 << QVariant(3.14159) << "3.14";
        QTest::newRow("number from text") << "number" << 1 << QVariant(QStringLiteral(" 12 ")) << "12.0";
        QTest::newRow("number as stored") << "number" << -1 << QVariant(7) << "7";
        QTest::newRow("logical true") << "logical" << -1 << QVariant(1) << "√";
        QTest::newRow("logical false") << "logical" << -1 << QVariant(0) << "";
        QTest::newRow("logical null") << "logical" << -1 << QVariant() << "";
    }

    void formatValue()
    {
        QFETCH(QString, format);
        QFETCH(int, decimals);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // Sets just the two members under test and leaves the rest of the column at its defaults,
        // so no map or expression takes part.
        report::Column c;
        c.format = format;
        c.decimals = decimals;
        QCOMPARE(report::formatValue(c, value), shown);
    }

    // Map keys are compared as text, so the integer 0 finds the key "0" just as the string "1"
    // finds "1". A code without an entry, here "2", is shown as it is.
    void mapShowsWordsForCodes()
    {
        const Layout l = parse(R"({"columns": [{"field": "mode", "map": {"0": "RS-485", "1": "TCP/IP"}}]})");
        QCOMPARE(report::formatValue(l.columns.first(), QVariant(QStringLiteral("1"))), QStringLiteral("TCP/IP"));
        QCOMPARE(report::formatValue(l.columns.first(), QVariant(0)), QStringLiteral("RS-485"));
        QCOMPARE(report::formatValue(l.columns.first(), QVariant(QStringLiteral("2"))), QStringLiteral("2"));
    }

    // Groups, totals, page breaks and the repeated page furniture, read from the
    // rendered lines.
    void groupsTotalsAndPages()
    {
        // The placeholders draw on different sources: kaoqingriqi and gongsititle are parameters,
        // 部门 is a data field, and count, page and pages come from the report itself. The second
        // column has an expression and no field. The group total names its column by field (时数)
        // and the summary names the same one by caption (時數), so both ways of naming are covered.
        const Layout l = parse(R"({
            "title": "加班匯總 {kaoqingriqi}",
            "pageHeader": [{"left": "{gongsititle}", "right": "部門 {部门}"}],
            "pageFooter": [{"center": "{page}/{pages}"}],
            "columns": [{"caption": "姓名", "field": "姓名", "width": 40},
                        {"caption": "摘要", "expr": "{姓名}-{部门}", "width": 40},
                        {"caption": "時數", "field": "时数", "width": 30, "align": "right", "format": "number", "decimals": 1}],
            "groups": [{"field": "部门", "header": "部門：{部门}（{count} 人）", "footer": "小計", "newPage": true,
                        "totals": [{"column": "时数", "func": "sum"}]}],
            "summary": {"label": "合計 {count}", "totals": [{"column": "時數", "func": "max"}]}
        })");
        // Three rows of 1.5 give the first department 4.5. The two rows of the second hold the
        // text "4", so its 8.0 also shows that numeric text is added as a number. Rows of one
        // department stand together, which yields one group for each.
        QList<QVariantList> rows;
        for (int i = 0; i < 3; ++i)
            rows << QVariantList{QStringLiteral("甲%1").arg(i), QStringLiteral("一部"), 1.5};
        for (int i = 0; i < 2; ++i)
            rows << QVariantList{QStringLiteral("乙%1").arg(i), QStringLiteral("二部"), QStringLiteral("4")};
        Report r(l, Data({QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("时数")}, rows));
        // The title and page header use these values, so they are set before rendering.
        r.setParameter(QStringLiteral("kaoqingriqi"), QStringLiteral("2026/12/01─2026/12/31"));
        r.setParameter(QStringLiteral("gongsititle"), QStringLiteral("總公司"));
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(r.render(&writer));

        QCOMPARE(r.pageCount(), 2); // the second department starts a page
        QCOMPARE(linesOf(r, RenderedLine::Title).first().cells, QStringList{"加班匯總 2026/12/01─2026/12/31"});
        QCOMPARE(linesOf(r, RenderedLine::Title).size(), 1); // first page only
        QCOMPARE(linesOf(r, RenderedLine::Captions).size(), 2); // every page
        const auto headers = linesOf(r, RenderedLine::PageHeader);
        // A data field in the page header follows the page it stands on: the second page shows the
        // second department, not the first row of the data.
        QCOMPARE(headers.at(0).cells, (QStringList{"總公司", "部門 一部"}));
        QCOMPARE(headers.at(1).cells, (QStringList{"總公司", "部門 二部"}));
        const auto footers = linesOf(r, RenderedLine::PageFooter);
        QCOMPARE(footers.at(0).cells, QStringList{"1/2"});
        QCOMPARE(footers.at(1).cells, QStringList{"2/2"});
        const auto groupHeads = linesOf(r, RenderedLine::GroupHeader);
        QCOMPARE(groupHeads.size(), 2);
        QCOMPARE(groupHeads.at(0).cells.first(), QStringLiteral("部門：一部（3 人）"));
        QCOMPARE(groupHeads.at(1).cells.first(), QStringLiteral("部門：二部（2 人）"));
        const auto subtotals = linesOf(r, RenderedLine::GroupFooter);
        QCOMPARE(subtotals.size(), 2);
        // A total line has one cell per column, with the label in the first and an empty cell
        // where the column has no total.
        QCOMPARE(subtotals.at(0).cells, (QStringList{"小計", "", "4.5"}));
        QCOMPARE(subtotals.at(1).cells, (QStringList{"小計", "", "8.0"}));
        // The summary runs over both groups: 3 + 2 rows make the count 5, and the largest value is
        // 4.0.
        QCOMPARE(linesOf(r, RenderedLine::Summary).first().cells, (QStringList{"合計 5", "", "4.0"}));
        const auto body = linesOf(r, RenderedLine::Row);
        QCOMPARE(body.size(), 5);
        // Index 3 is the first row after the three of the first department.
        QCOMPARE(body.at(3).cells, (QStringList{"乙0", "乙0-二部", "4.0"}));
    }

    void longDataRunsOverPages()
    {
        const Layout l = parse(R"({"pageFooter": [{"center": "{page}/{pages}"}],
            "columns": [{"caption": "序", "field": "n", "width": 20}],
            "groups": [{"field": "g", "header": "組 {g}"}],
            "summary": {"totals": [{"column": "n", "func": "count"}, {"column": "n", "func": "sum"}]}})");
        QList<QVariantList> rows;
        // The numbers 1 to 400 add up to 400 * 401 / 2 = 80200, the sum expected in the summary.
        // The group changes between 200 and 201, so a second group header falls in the middle of
        // the data.
        for (int i = 1; i <= 400; ++i)
            rows << QVariantList{i, i <= 200 ? QStringLiteral("A") : QStringLiteral("B")};
        Report r(l, Data({QStringLiteral("n"), QStringLiteral("g")}, rows));
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(r.render(&writer));
        QVERIFY(r.pageCount() > 3);
        // Exactly 400 row lines over all the pages: a page break neither drops a row nor repeats
        // one.
        QCOMPARE(linesOf(r, RenderedLine::Row).size(), 400);
        // Both %1 marks take the same page count, so the last footer must read as the last page of
        // that many.
        QCOMPARE(linesOf(r, RenderedLine::PageFooter).last().cells.first(),
                 QStringLiteral("%1/%1").arg(r.pageCount()));
        // Both totals of one column: the later one stands.
        QCOMPARE(linesOf(r, RenderedLine::Summary).last().cells.first(), QStringLiteral("80200"));
        // A group header never ends a page: the line after it is a row of its group.
        for (const auto& page : r.pages()) {
            // The bounds test comes first, so a header at the very end of a page fails the check
            // instead of reading past the list.
            for (int i = 0; i < page.size(); ++i)
                if (page.at(i).kind == RenderedLine::GroupHeader)
                    QVERIFY(i + 1 < page.size() && page.at(i + 1).kind == RenderedLine::Row);
        }
    }

    void emptyDataPrintsCaptionsAndZeroCount()
    {
        const Layout l = parse(R"({"columns": [{"caption": "名", "field": "a"}], "summary": {"label": "共 {count} 條"}})");
        Report r(l, Data({QStringLiteral("a")}, {}));
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(r.render(&writer));
        // A report without rows still fills one page, and its summary line is printed with a count
        // of 0.
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(linesOf(r, RenderedLine::Summary).first().cells.first(), QStringLiteral("共 0 條"));
    }

    void dataFromQueryAndModel()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rep"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            // The inner block ends the query and the model before the connection is removed below;
            // Qt warns about a connection still in use and leaves such queries unusable.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(\"用户编号\" TEXT, \"值\" REAL)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('000001', 1.5), ('000002', 2)")));
            // The alias differs from the stored column name in its characters, so the comparison
            // below shows that Data takes the name the query gives.
            QVERIFY(q.exec(QStringLiteral("SELECT \"用户编号\" AS \"用戶編號\", \"值\" FROM t ORDER BY 1")));
            const Data d = Data::fromQuery(q);
            QCOMPARE(d.columns(), (QStringList{"用戶編號", "值"}));
            QCOMPARE(d.rowCount(), 2);
            QCOMPARE(d.value(1, QStringLiteral("用戶編號")).toString(), QStringLiteral("000002"));
            QSqlQueryModel model;
            model.setQuery(QStringLiteral("SELECT \"用户编号\" AS \"用戶編號\", \"值\" FROM t ORDER BY 1"), db);
            model.setHeaderData(0, Qt::Horizontal, QStringLiteral("shown caption"));
            const Data m = Data::fromModel(model);
            QCOMPARE(m.columns(), d.columns()); // named by the query, not the header
            QCOMPARE(m.value(0, QStringLiteral("值")).toDouble(), 1.5);
        }
        db.close();
        // Drops this function's own handle on the connection, which would otherwise still count as
        // a use of it when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rep"));
    }

    void printerAndPreview()
    {
        Layout layout;
        QVERIFY(report::loadLayout(QStringLiteral("ygjc"), &layout));
        Report r(layout, rewardRows());
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        // The printer gets no page size from the test, so the A4 checked next is what it holds
        // after the report has printed.
        QVERIFY(r.print(&printer));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("printed.pdf"))).size() > 0);

        // The preview window draws the report and closes with the operator.
        Report shown(layout, rewardRows());
        // Must be started before preview(), because the code below that call does not run until
        // the window is closed. The timer fires in the window's own event loop and closes
        // whichever modal window is active then.
        QTimer::singleShot(500, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        shown.preview();
        // Closing the window leaves the rendered pages in the report, so they can still be
        // inspected.
        QCOMPARE(shown.pageCount(), 1);
        QCOMPARE(linesOf(shown, RenderedLine::Row).size(), 2);
    }

    // The first layout is compared at two zoom factors, because text sizes and positions are
    // rounded differently at each.
    void previewShowsWhatThePdfShows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("考勤匯總表 105 %") << QStringLiteral("kqhzlb1") << 1.05;
        QTest::newRow("考勤匯總表 140 %") << QStringLiteral("kqhzlb1") << 1.40;
        QTest::newRow("打卡時間明細表 105 %") << QStringLiteral("kqmxlit1") << 1.05;
    }

    void previewShowsWhatThePdfShows()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QFAIL("pdftoppm (poppler-utils) is missing: run scripts/setup");
        QFETCH(QString, name);
        QFETCH(qreal, zoom);
        testsupport::TestClock clock(QDateTime(QDate(2026, 12, 23), QTime(10, 0)));
        Layout layout;
        QString error;
        QVERIFY2(report::loadLayout(name, &layout, &error), qPrintable(error));
        // Names whose lowest stroke tells a cut (張三, 王五), departments, a period.
        QStringList columns;
        // The data takes its columns from the layout, so the same test serves both layouts without
        // a list of fields for each.
        for (const report::Column& c : layout.columns)
            columns << c.field;
        QList<QVariantList> rows;
        const QStringList names { QStringLiteral("張三"), QStringLiteral("王五"), QStringLiteral("李四") };
        for (int i = 0; i < 3; ++i) {
            QVariantList row;
            // Values are chosen by column name, so each row has its cells in the order of the
            // columns. The dates run from 2026-11-02 to 2026-11-04, which fits the period set as a
            // parameter below. Columns beginning with 第 get times from 08:00 to 08:02, and any
            // column not named here gets 15, 45 or 75.
            for (const QString& c : columns) {
                if (c == QStringLiteral("用戶編號"))
                    row << QStringLiteral("00000%1").arg(i + 1);
                else if (c == QStringLiteral("用戶姓名"))
                    row << names.at(i);
                else if (c == QStringLiteral("部門名稱"))
                    row << (i == 1 ? QStringLiteral("品質管理部") : QStringLiteral("生產部"));
                else if (c == QStringLiteral("考勤日期"))
                    row << QStringLiteral("2026-11-0%1").arg(i + 2);
                else if (c.startsWith(QStringLiteral("第")))
                    row << QStringLiteral("08:0%1").arg(i);
                else
                    row << QString::number(i * 30 + 15);
            }
            rows << row;
        }
        Report r(layout, Data(columns, rows));
        r.setParameter(QStringLiteral("gongsititle"), QStringLiteral("華夏精密工業股份有限公司"));
        r.setParameter(QStringLiteral("kaoqingriqi"), QStringLiteral("2026/11/02--2026/11/04"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        QVERIFY2(r.writePdf(pdf, &error), qPrintable(error));

        // The preview is drawn first because its size on screen decides the size of the PDF
        // picture; inkMissing compares the two at the same coordinates and so needs them equally
        // large.
        const QImage shown = previewPage(r, zoom);
        QVERIFY(!shown.isNull());
        const QImage printed = pdfPage(pdf, shown.size());
        QCOMPARE(printed.size(), shown.size());
        // One direction alone would miss half of the faults: ink lost from the preview shows in
        // the first figure, ink that only the preview has in the second. Each must stay below half
        // a percent.
        const double lost = inkMissing(printed, shown);
        const double extra = inkMissing(shown, printed);
        QVERIFY2(lost < 0.005 && extra < 0.005,
            qPrintable(QStringLiteral("ink of the PDF missing in the preview %1 %, "
                                      "ink of the preview missing in the PDF %2 %")
                           .arg(lost * 100, 0, 'f', 1)
                           .arg(extra * 100, 0, 'f', 1)));
    }

    void failuresAreReported()
    {
        Layout layout;
        QVERIFY(report::loadLayout(QStringLiteral("ygjc"), &layout));
        QTemporaryDir dir;
        QString error;
        // Data that lacks a column of the layout.
        Report lacking(layout, Data({QStringLiteral("用戶編號")}, {{QStringLiteral("000001")}}));
        // The layout also needs 用戶姓名, which the data lacks. The message must name that column, and
        // no file may be left behind that could be taken for a finished report.
        QVERIFY(!lacking.writePdf(dir.filePath(QStringLiteral("a.pdf")), &error));
        QVERIFY2(error.contains(QStringLiteral("用戶姓名")), qPrintable(error));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.pdf"))));
        // A file that cannot be written.
        Report r(layout, rewardRows());
        // The parent folders do not exist, so the file cannot be opened. The message must contain
        // the full path to tell the operator which file failed.
        const QString path = dir.filePath(QStringLiteral("no/such/folder/b.pdf"));
        QVERIFY(!r.writePdf(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }
};

// Creates a QApplication, which the preview widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstReport)
#include "tst_report.moc"
