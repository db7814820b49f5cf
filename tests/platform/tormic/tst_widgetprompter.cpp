#include "platform/tormic/mjstyle.h"
#include "platform/tormic/widgetprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestWidgetPrompter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsAnswer_data();
    void buttonsAnswer();
    void waitWindowEndsOnKey();
    void qtOwnButtonsSpeakChinese();
    void fileDialogShowsTheScreensWords();
};

namespace {

// Clicks the button with `text` of the message box once it is up.
void clickWhenShown(const QString& text, QString* title, QMessageBox::Icon* icon)
{
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            *title = box->windowTitle();
            *icon = box->icon();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == text) {
                    b->click();
                    return;
                }
            }
        }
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
        dialogOwn = dialog->labelText(QFileDialog::FileType);
        dialog->reject();
    });
    QCOMPARE(p.putFile(QStringLiteral("保存文件"), QString(), QStringLiteral("Excel(*.xls)"),
                 { QStringLiteral("文件:"), QStringLiteral("保存") }),
        QString());
    QCOMPARE(prompt, QStringLiteral("文件:"));
    QCOMPARE(button, QStringLiteral("保存"));
    QCOMPARE(title, QStringLiteral("保存文件"));
    QVERIFY2(!dialogOwn.contains(QLatin1String("type")), qPrintable(dialogOwn)); // Qt's own words, in Chinese
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
