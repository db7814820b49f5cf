#pragma once

// Clicks as the operator's mouse does: through the window system, where
// modality and the window a widget stands in decide whether the click arrives.
// (QTest's QWidget overloads hand the event straight to the widget.)

#include <QAction>
#include <QEvent>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace testsupport {

// Clicks `w` at `at` (its centre by default) through its window.
inline void clickThroughWindow(QWidget* w, QPoint at = QPoint(-1, -1))
{
    if (at.x() < 0)
        at = w->rect().center();
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), at));
}

// Clicks the button of a toolbar's action through its window.
inline void clickThroughWindow(QToolBar* bar, QAction* action)
{
    clickThroughWindow(bar->widgetForAction(action));
}

// Counts the paint events of the widgets it is installed on: what was really drawn.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace testsupport
