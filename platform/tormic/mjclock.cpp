/*
 * Formats the current time into the label's text once at construction and again at each timeout of
 * its one-second timer.
 */
#include "platform/tormic/mjclock.h"

#include "platform/runtime/clock.h"

namespace tormic {

MjClock::MjClock(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("mjclock"));
    connect(&m_timer, &QTimer::timeout, this, &MjClock::refresh);
    m_timer.start(1000);
    refresh();
}

void MjClock::refresh()
{
    setText(rt::clock().now().toString(format()));
}

} // namespace tormic
