/*
 * Runs layout files through shell::previewLayoutFile and checks what reaches the preview. init
 * builds a fresh folder, a declared staff table and two stored names, then installs a preview
 * handler that writes each previewed report as a PDF and collects its data rows in m_rows. The
 * tests write a layout into the folder, preview it and compare m_rows, the error text and the
 * table's row count. Schema, database and handler are global, so cleanup has to undo them between
 * tests.
 */
#include "platform/report/report.h"
#include "platform/runtime/database.h"
#include "shell/reportbars.h"
#include "tests/support/testsupport.h"

#include <QtTest>

class TestReportBars : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void layoutShowsTheRowsOfItsQuery();
    void layoutCannotChangeTheData_data();
    void layoutCannotChangeTheData();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    QStringList m_rows;
};

void TestReportBars::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    rt::Schema::clear();
    rt::TableDecl t;
    t.name = QStringLiteral("staff");
    t.col(QStringLiteral("姓名"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    rt::Schema::declare(t);
    QVERIFY(rt::Database::open());
    for (const char* name : {"王小明", "陳大文"})
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO staff(\"姓名\") VALUES (?)"), {QString::fromUtf8(name)}));
    m_rows.clear();
    // Only lines of kind Row are collected, with their cells joined by '|', so headings and titles
    // do not disturb the comparison. A failed QVERIFY in here leaves the lambda, not the test that
    // triggered it.
    report::Report::setPreviewHandler([this](report::Report& r) {
        QTemporaryDir dir;
        QVERIFY(r.writePdf(dir.filePath(QStringLiteral("preview.pdf"))));
        for (const auto& page : r.pages()) {
            for (const report::RenderedLine& line : page) {
                if (line.kind == report::RenderedLine::Row)
                    m_rows << line.cells.join(QLatin1Char('|'));
            }
        }
    });
}

void TestReportBars::cleanup()
{
    // The handler captures this and fills m_rows, so it must not outlive the test object.
    report::Report::setPreviewHandler({});
    rt::Database::close();
    rt::Schema::clear();
    m_folder.reset();
}

void TestReportBars::layoutShowsTheRowsOfItsQuery()
{
    m_folder->write(QStringLiteral("REPORTS/staff.rpt"), R"L({"title": "人員", "query": "SELECT \"姓名\" FROM staff ORDER BY \"姓名\"",
        "columns": [{"caption": "姓名", "field": "姓名", "width": 30}]})L");
    QString error;
    QVERIFY2(shell::previewLayoutFile(m_folder->file(QStringLiteral("REPORTS/staff.rpt")), &error), qPrintable(error));
    QCOMPARE(m_rows, QStringList({QStringLiteral("王小明"), QStringLiteral("陳大文")}));
}

void TestReportBars::layoutCannotChangeTheData_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::newRow("no query") << QByteArray(R"L({"title": "x", "columns": [{"caption": "姓名", "field": "姓名"}]})L");
    QTest::newRow("delete") << QByteArray(R"L({"query": "DELETE FROM staff", "columns": [{"caption": "a", "field": "a"}]})L");
    QTest::newRow("insert") << QByteArray(R"L({"query": "INSERT INTO staff VALUES ('x')", "columns": [{"caption": "a", "field": "a"}]})L");
    QTest::newRow("not a layout") << QByteArray("SELECT 1");
}

void TestReportBars::layoutCannotChangeTheData()
{
    QFETCH(QByteArray, layout);
    m_folder->write(QStringLiteral("REPORTS/bad.rpt"), layout);
    QString error;
    QVERIFY(!shell::previewLayoutFile(m_folder->file(QStringLiteral("REPORTS/bad.rpt")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(m_rows.isEmpty());
    // Both names stored by init must still be there, whichever statement the layout carried.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("staff")), qint64(2));
}

QTEST_MAIN(TestReportBars)
#include "tst_reportbars.moc"
