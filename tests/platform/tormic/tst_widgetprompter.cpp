#include "platform/tormic/widgetprompter.h"

#include <QApplication>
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

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
