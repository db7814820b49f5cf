#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace testsupport {

// Answers the class library's search dialog once it is up: `field`, the
// comparison at index `op` and `value`, then OK; or Cancel.
inline void answerSearch(const QString& field, int op, const QString& value, bool cancel = false)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("mjsearchreportform"))
            return;
        timer->stop();
        timer->deleteLater();
        if (cancel) {
            w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            return;
        }
        w->findChild<QComboBox*>(QStringLiteral("cboField"))->setCurrentText(field);
        w->findChild<QComboBox*>(QStringLiteral("cboOperator"))->setCurrentIndex(op);
        w->findChild<QLineEdit*>(QStringLiteral("txtValue"))->setText(value);
        w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    timer->start();
}

} // namespace testsupport
