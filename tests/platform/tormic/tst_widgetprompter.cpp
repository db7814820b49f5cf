/*
 * Drives the prompter's blocking windows without a user: message box, wait window, file dialogs
 * and folder chooser. Each call returns only after its window closes, so a test first queues a
 * zero timer, which fires inside the window's own event loop, reads what is shown and then answers
 * or dismisses it. The results travel back through captured locals or a shared map and are
 * compared after the call. Two tests also install Qt's translations, to check the words that come
 * from Qt itself.
 */
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/widgetprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TestWidgetPrompter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsAnswer_data();
    void buttonsAnswer();
    void waitWindowEndsOnKey();
    void qtOwnButtonsSpeakChinese();
    void fileDialogShowsTheScreensWords();
    void fileDialogListsSizesAndDatesInTheProgramsWay();
};

namespace {

// Clicks the button with `text` of the message box once it is up.
void clickWhenShown(const QString& text, QString* title, QMessageBox::Icon* icon)
{
    // The pointers are copied into the timer's closure, so their targets must live until the box
    // is answered. The caller's locals do, since it is blocked in the call meanwhile.
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            *title = box->windowTitle();
            *icon = box->icon();
            for (QAbstractButton* b : box->buttons()) {
                // The match is exact, so a shortcut suffix such as "(&Y)" would count as a
                // different text.
                if (b->text() == text) {
                    b->click();
                    return;
                }
            }
        }
        // Tries again on the next turn of the event loop when no matching button was up yet. This
        // only queues another timer, so the calls do not nest.
        clickWhenShown(text, title, icon);
    });
}

} // namespace

void TestWidgetPrompter::buttonsAnswer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    // The type adds a button set and an icon, as in the Windows message box call. The answer is
    // the ID of the button clicked.
    QTest::newRow("ok exclamation") << int(rt::MB_OK + rt::MB_ICONEXCLAMATION) << "確定" << int(rt::ID_OK)
                                    << int(QMessageBox::Warning);
    QTest::newRow("yes/no, no") << int(rt::MB_YESNO + rt::MB_ICONQUESTION) << "否" << int(rt::ID_NO)
                                << int(QMessageBox::Question);
    QTest::newRow("yes/no, yes") << int(rt::MB_YESNO + rt::MB_ICONINFORMATION) << "是" << int(rt::ID_YES)
                                 << int(QMessageBox::Information);
    QTest::newRow("ok/cancel, cancel") << int(rt::MB_OKCANCEL + rt::MB_ICONSTOP) << "取消" << int(rt::ID_CANCEL)
                                       << int(QMessageBox::Critical);
}

void TestWidgetPrompter::buttonsAnswer()
{
    QFETCH(int, type);
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(int, icon);
    tormic::WidgetPrompter p;
    QString title;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // Has to be queued before the next call, which does not return until a button is clicked.
    clickWhenShown(button, &title, &shownIcon);
    QCOMPARE(p.messageBox(QStringLiteral("文字"), type, QStringLiteral("信息")), answer);
    QCOMPARE(title, QStringLiteral("信息"));
    QCOMPARE(int(shownIcon), icon);
}

void TestWidgetPrompter::waitWindowEndsOnKey()
{
    tormic::WidgetPrompter p;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("tormicWaitWindow") && w->isVisible()) {
                // The object name alone identifies the window, and the cast relies on it being a
                // label. The key is sent whatever the text, so a wrong text surfaces in the check
                // after the wait.
                shown = static_cast<QLabel*>(w)->text() == QStringLiteral("數據維護完成");
                QTest::keyClick(w, Qt::Key_Space);
            }
        }
    });
    QElapsedTimer t;
    t.start();
    p.waitWindow(QStringLiteral("數據維護完成"), 0);
    QVERIFY(shown);
}

void TestWidgetPrompter::qtOwnButtonsSpeakChinese()
{
    QVERIFY(tormic::installQtTranslations());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QMessageBox::StandardButton b : { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel })
        texts << box.button(b)->text();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(texts, (QStringList { QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消") }));
}

void TestWidgetPrompter::fileDialogShowsTheScreensWords()
{
    QVERIFY(tormic::installQtTranslations());
    tormic::WidgetPrompter p;
    QString prompt, button, title, dialogOwn;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        prompt = dialog->labelText(QFileDialog::FileName);
        button = dialog->labelText(QFileDialog::Accept);
        title = dialog->windowTitle();
        // The file name and accept labels are passed in by the caller, but this one is not, so it
        // shows whether Qt's own translation is in effect.
        dialogOwn = dialog->labelText(QFileDialog::FileType);
        dialog->reject();
    });
    // A rejected dialog answers with an empty string.
    QCOMPARE(p.putFile(QStringLiteral("保存文件"), QString(), QStringLiteral("Excel(*.xls)"),
                 { QStringLiteral("文件:"), QStringLiteral("保存") }),
        QString());
    QCOMPARE(prompt, QStringLiteral("文件:"));
    QCOMPARE(button, QStringLiteral("保存"));
    QCOMPARE(title, QStringLiteral("保存文件"));
    QVERIFY2(!dialogOwn.contains(QLatin1String("type")), qPrintable(dialogOwn)); // Qt's own words, in Chinese
}

void TestWidgetPrompter::fileDialogListsSizesAndDatesInTheProgramsWay()
{
    // Qt writes these two columns in the machine's language, whatever the program's.
    QTemporaryDir dir;
    // 32 bytes must round up to 1 KB, while 2048 bytes are exactly 2 KB and must not become 3.
    for (const auto& [name, size] : { std::pair { "people.txt", 32 }, std::pair { "kqhz.xls", 2048 } }) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(size, 'x')), size);
        // Bytes still buffered would be written when the file closes and move the modification
        // time set next.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 22), QTime(7, 55)), QFileDevice::FileModificationTime));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("raw")));

    // The rows the dialog about to open lists: name: size, date.
    auto listed = [](int count) {
        // Returned while still empty and filled later by the timer, so the map is shared between
        // the two. Callers read it only after the dialog call has returned.
        auto rows = std::make_shared<QMap<QString, QStringList>>();
        QTimer::singleShot(0, [rows, count] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The name Qt gives the detail list inside its own file dialog.
            if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                QAbstractItemModel* model = view->model();
                // The folder is read in the background.
                QDeadlineTimer deadline(5000);
                // Waiting with qWait keeps events running so the rows can arrive. After five
                // seconds the loop gives up, and missing rows fail the comparisons rather than
                // hang the test.
                while (model->rowCount(view->rootIndex()) < count && !deadline.hasExpired())
                    QTest::qWait(20);
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                    // Of the model's columns, 0 is the name, 1 the size and 3 the modification
                    // date; 2, the type, is left out.
                    auto cell = [&](int c) { return model->index(r, c, view->rootIndex()).data().toString(); };
                    (*rows)[cell(0)] = QStringList { cell(1), cell(3) };
                }
            }
            // Runs even when no list was found, otherwise the dialog call would stay blocked.
            dialog->reject();
        });
        return rows;
    };
    tormic::WidgetPrompter p;
    // Three entries are expected: the two files and the folder.
    auto files = listed(3);
    QCOMPARE(
        p.getFile(QStringLiteral("打開"), QString(), dir.path(), { QStringLiteral("導入:"), QStringLiteral("確定") }),
        QString());
    const QMap<QString, QStringList>& rows = *files;
    // Sizes in whole kilobytes, rounded up, as the desktop's own file lists give them.
    QCOMPARE(rows.value(QStringLiteral("people.txt")), (QStringList { "1 KB", "2026/12/22 07:55" }));
    QCOMPARE(rows.value(QStringLiteral("kqhz.xls")).value(0), QStringLiteral("2 KB"));
    QCOMPARE(rows.value(QStringLiteral("raw")).value(0), QString()); // a folder has no size
    // The folder chooser lists folders alike.
    auto folders = listed(1);
    QCOMPARE(p.getDir(QStringLiteral("數據備份目錄"), dir.path()), QString());
    // The folder's time is that of the test run, so only the form of the date can be checked, not
    // its value.
    const QStringList folder = folders->value(QStringLiteral("raw"));
    QCOMPARE(folder.value(0), QString());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(folder.value(1)).hasMatch(),
        qPrintable(folder.value(1)));
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
