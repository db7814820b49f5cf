#pragma once

// Answering a modal dialog that a screen opens with exec(): the answer runs as
// soon as a visible window of the type is up.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace payrolltest {

template <typename Dialog>
void whenShown(const std::function<void(Dialog*)>& answer)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(d);
                return;
            }
        }
    });
    poll->start();
}

} // namespace payrolltest
