/*
 * Drives the FrmYgjc screen as a user would, by clicking its named buttons and editing through the
 * model of its grid. Fixture supplies the database with two persons and two stored rewards, the
 * report layout, a scripted prompter and a handler that records previews. Edits live in the grid
 * until cmdOK stores them or cmdCancel drops them, while printing takes its rows from the table
 * through the search dialog. The tests therefore compare three views: the grid, the stored rows
 * and the previewed data.
 */
#include "platform/report/report.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "shell/forms/recordscreens.h"
#include "shell/forms/ygjc.h"
#include "tests/shell/recordsfixture.h"
#include "tests/support/searchdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using shell::forms::FrmYgjc;

namespace {

QStringList stored()
{
    return rowsOf(QStringLiteral("SELECT rowid, \"用户编号\", \"用户工号\", \"用户姓名\", \"赏罚日期\", \"赏罚类型\", \"赏罚原因\" "
                                 "FROM ygjc ORDER BY rowid"));
}

// The button must exist under this name, since the pointer is used without a check. The click runs
// its handlers before returning, so the result can be examined straight after it.
void click(FrmYgjc& f, const char* name)
{
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

QTableView* grid(FrmYgjc& f)
{
    return f.findChild<QTableView*>(QStringLiteral("grdYgjc"));
}

// Goes through setData and so passes the model's own checks, without opening an editor. A failed
// QVERIFY marks the test as failed but returns only from this helper, and the calling test goes
// on.
void edit(FrmYgjc& f, int row, int column, const QString& value)
{
    QAbstractItemModel* m = grid(f)->model();
    QVERIFY(m->setData(m->index(row, column), value));
}

QString cell(FrmYgjc& f, int row, int column)
{
    QAbstractItemModel* m = grid(f)->model();
    return m->data(m->index(row, column)).toString();
}

using testsupport::answerSearch;

// Declared first in each test, so that the screen created after it is destroyed before the
// database closes. The constructor body runs when all members exist, which lets it use db at once.
struct Fixture {
    Fixture()
    {
        for (const auto& [name, job] : {std::pair{"張三", "A00001"}, std::pair{"李四", "A00002"}})
            rt::Database::exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES (?, ?)"),
                               {QString::fromUtf8(name), QString::fromUtf8(job)});
        // These rows get rowid 1 and 2 in the empty table, and the expected lists below count on
        // that.
        rt::Database::exec(QStringLiteral("INSERT INTO ygjc(\"用户编号\", \"用户工号\", \"用户姓名\", \"赏罚日期\", \"赏罚类型\", "
                                          "\"赏罚原因\") VALUES ('000001', 'A00001', '張三', '2026-11-20', '獎勵', '全勤'), "
                                          "('000002', 'A00002', '李四', '2026-12-03', '警告', '遲到')"));
        // The layout as the build puts it into the program's folder.
        const QString built = rt::joinPath(qEnvironmentVariable("VARNEL_PROGRAM_DIR"), QStringLiteral("REPORTS/ygjc.rpt"));
        QFile layout(built);
        if (layout.open(QIODevice::ReadOnly))
            db.folder.write(QStringLiteral("REPORTS/ygjc.rpt"), layout.readAll());
        // Keeps the data of every preview but only the outcome of the latest rendering. The
        // handler is global and captures this, which is why the destructor takes it away again.
        report::Report::setPreviewHandler([this](report::Report& r) {
            previews << r.data();
            QTemporaryDir dir;
            rendered = r.writePdf(dir.filePath(QStringLiteral("p.pdf")));
        });
    }
    ~Fixture() { report::Report::setPreviewHandler({}); }
    RecordsDatabase db;
    testsupport::ScriptedPrompter prompter;
    QList<report::Data> previews;
    bool rendered = false;
};

} // namespace

class TstYgjc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheRegister()
    {
        Fixture fx;
        FrmYgjc f;
        QVERIFY(f.Init());
        QCOMPARE(f.objectName(), QStringLiteral("frmYgjc"));
        QCOMPARE(f.windowTitle(), QStringLiteral("用戶賞罰信息"));
        QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
        QAbstractItemModel* m = grid(f)->model();
        QCOMPARE(m->rowCount(), 2);
        QStringList headings;
        for (int c = 0; c < m->columnCount(); ++c)
            headings << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"用戶編號", "用戶工號", "用戶姓名", "賞罰日期", "賞罰類型", "賞罰原因"}));
        // The table holds 2026-11-20; the grid shows the same date with slashes.
        QCOMPARE(cell(f, 0, 3), QStringLiteral("2026/11/20"));
        // Job number and name are copies that follow from the chosen person, so only the number in
        // column 0 can be edited.
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(m->flags(m->index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);

        // Neither Esc nor the title bar closes it.
        f.show();
        // By default a QDialog is rejected by Esc and by close(), so the screen has to refuse both
        // itself. Only its own button ends it here.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        f.close();
        QVERIFY(f.isVisible());
        click(f, "cmdCancel");
        QVERIFY(!f.isVisible());
    }

    void openedByName()
    {
        Fixture fx;
        shell::forms::registerRecordScreens();
        for (const char* name : {"importcust", "ygjc", "beifen", "huifu"})
            QVERIFY2(tormic::hasForm(QString::fromLatin1(name)), name);
        // The form is created without a parent, so the unique_ptr has to delete it. It goes before
        // fx does.
        std::unique_ptr<QWidget> w(tormic::createForm(QStringLiteral("ygjc"), nullptr));
        auto* f = qobject_cast<FrmYgjc*>(w.get());
        QVERIFY(f);
        QCOMPARE(f->reg().count(), 2); // loaded before it shows
    }

    void personAndKindPickedFromLists()
    {
        Fixture fx;
        FrmYgjc f;
        QVERIFY(f.Init());
        f.show();
        click(f, "cmdAdd");
        QAbstractItemModel* m = grid(f)->model();
        // The combo box exists only while the cell is being edited, so it is looked up after
        // edit() has opened it.
        grid(f)->edit(m->index(2, 0));
        auto* people = grid(f)->findChild<QComboBox*>(QStringLiteral("cboUserId"));
        QVERIFY(people);
        QVERIFY(!people->isEditable());
        QCOMPARE(people->model()->columnCount(), 3);
        QCOMPARE(people->count(), 3); // the empty pick and both persons, by number
        QCOMPARE(people->model()->index(2, 2).data().toString(), QStringLiteral("李四"));
        people->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user. The test emits it by hand so that the pick reaches the model.
        Q_EMIT people->activated(2);
        QCOMPARE(cell(f, 2, 0), QStringLiteral("000002"));
        QCOMPARE(cell(f, 2, 1), QStringLiteral("A00002"));
        QCOMPARE(cell(f, 2, 2), QStringLiteral("李四"));

        grid(f)->edit(m->index(2, 4));
        auto* kinds = grid(f)->findChild<QComboBox*>(QStringLiteral("cboKind"));
        QVERIFY(kinds);
        QVERIFY(!kinds->isEditable());
        // The seven kinds follow one further item at index 0, so the last kind, 大過, is at index 7.
        QCOMPARE(kinds->count(), 8);
        QCOMPARE(kinds->itemText(7), QStringLiteral("大過"));
        kinds->setCurrentIndex(7);
        Q_EMIT kinds->activated(7);
        QCOMPARE(cell(f, 2, 4), QStringLiteral("大過"));
        click(f, "cmdCancel");
    }

    void cancelAfterAddsAndDeletesLeavesTheTable()
    {
        Fixture fx;
        const QStringList before = stored();
        FrmYgjc f;
        QVERIFY(f.Init());
        f.show();
        click(f, "cmdAdd");
        QCOMPARE(grid(f)->model()->rowCount(), 3);
        QCOMPARE(grid(f)->currentIndex().row(), 2);
        edit(f, 2, 0, QStringLiteral("000002"));
        QCOMPARE(cell(f, 2, 1), QStringLiteral("A00002"));
        QCOMPARE(cell(f, 2, 2), QStringLiteral("李四"));
        edit(f, 0, 5, QStringLiteral("改了"));
        // Selects the stored row of 李四, with the added row still below it. After the delete, row 0
        // becomes current rather than the row that moves up.
        grid(f)->setCurrentIndex(grid(f)->model()->index(1, 0));
        click(f, "cmdDelete");
        QCOMPARE(grid(f)->currentIndex().row(), 0); // the row before it
        click(f, "cmdCancel");
        QCOMPARE(f.result(), int(QDialog::Rejected));
        // The add, the change of reason and the delete were all pending, and none of them may have
        // reached the table.
        QCOMPARE(stored(), before);
    }

    void confirmCommitsEverything()
    {
        Fixture fx;
        FrmYgjc f;
        QVERIFY(f.Init());
        f.show();
        grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
        click(f, "cmdDelete");
        QCOMPARE(grid(f)->currentIndex().row(), 0); // the first remaining
        click(f, "cmdAdd");
        // One row is left after the delete, so the added row has index 1.
        edit(f, 1, 0, QStringLiteral("000001"));
        edit(f, 1, 3, QStringLiteral("2026/12/24"));
        edit(f, 1, 4, QStringLiteral("小功"));
        edit(f, 1, 5, QStringLiteral("加班"));
        QAbstractItemModel* m = grid(f)->model();
        // Both refused values must leave the cell as it was: the stored row below still has
        // 2026-12-24 and 小功.
        QVERIFY(!m->setData(m->index(1, 3), QStringLiteral("2026/13/01"))); // not a date
        QVERIFY(!m->setData(m->index(1, 4), QStringLiteral("嘉獎")));       // not a kind
        click(f, "cmdOK");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Row 1 is gone and row 2 keeps its rowid. The new row gets 3, one above the largest rowid
        // in use.
        QCOMPARE(stored(), (QStringList{"2|000002|A00002|李四|2026-12-03|警告|遲到", "3|000001|A00001|張三|2026-12-24|小功|加班"}));
    }

    void deletingTheOnlyRowLeavesAnEmptyGrid()
    {
        Fixture fx;
        // Done before Init, so the screen loads just the row of 張三.
        rt::Database::exec(QStringLiteral("DELETE FROM ygjc WHERE rowid = 2"));
        FrmYgjc f;
        QVERIFY(f.Init());
        grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
        click(f, "cmdDelete");
        QCOMPARE(grid(f)->model()->rowCount(), 0);
        click(f, "cmdDelete"); // nothing to delete: nothing happens
        click(f, "cmdOK");
        QVERIFY(stored().isEmpty());
    }

    void printPreviewsTheRowsTheSearchLeft()
    {
        Fixture fx;
        FrmYgjc f;
        QVERIFY(f.Init());
        f.show();
        click(f, "cmdAdd"); // not committed: not in the report
        edit(f, 2, 0, QStringLiteral("000002"));
        // The answer is arranged before the click that opens the search. Condition 2 with "2026/"
        // fits both stored dates, so the preview has two rows while the grid has three.
        answerSearch(QStringLiteral("賞罰日期"), 2, QStringLiteral("2026/"));
        click(f, "cmdPrint");
        QCOMPARE(fx.previews.size(), 1);
        QVERIFY(fx.rendered);
        const report::Data& d = fx.previews.first();
        QCOMPARE(d.columns(), (QStringList{"用戶編號", "用戶姓名", "用戶工號", "賞罰日期", "賞罰類型", "賞罰原因"}));
        QCOMPARE(d.rowCount(), 2);
        QCOMPARE(d.value(1, QStringLiteral("用戶姓名")).toString(), QStringLiteral("李四"));
        QCOMPARE(grid(f)->model()->rowCount(), 3); // the grid still shows the table with the edits

        // A period: December only.
        answerSearch(QStringLiteral("賞罰日期"), 3, QStringLiteral("2026/11/30"));
        click(f, "cmdPrint");
        QCOMPARE(fx.previews.size(), 2);
        QCOMPARE(fx.previews.last().rowCount(), 1);
        QCOMPARE(fx.previews.last().value(0, QStringLiteral("賞罰日期")).toString(), QStringLiteral("2026/12/03"));
        click(f, "cmdCancel");
    }

    void nothingFoundPrintsNothingAndSaysNothing()
    {
        Fixture fx;
        FrmYgjc f;
        QVERIFY(f.Init());
        f.show();
        answerSearch(QStringLiteral("用戶姓名"), 0, QStringLiteral("王五"));
        click(f, "cmdPrint");
        // Neither a name that is not in the register nor this answer, given with true as its last
        // argument, may lead to a preview or a message.
        answerSearch(QString(), 0, QString(), true);
        click(f, "cmdPrint");
        answerSearch(QStringLiteral("用戶姓名"), 0, QStringLiteral("李四"));
        click(f, "cmdFind"); // a search alone previews nothing
        QVERIFY(fx.previews.isEmpty());
        QVERIFY(fx.prompter.messages().isEmpty());
        // The last search, for 李四, leaves its one row in lastResult even though nothing was
        // printed.
        QCOMPARE(f.lastResult().rowCount(), 1);
        click(f, "cmdCancel");
    }
};

QTEST_MAIN(TstYgjc)
#include "tst_ygjc.moc"
