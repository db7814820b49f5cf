/*
 * Wall time, elapsed time and sleeping go through one shared object, which clock() picks on every
 * call, so a replacement takes effect at once.
 */
#include "platform/runtime/clock.h"

#include <QThread>

namespace rt {

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::monotonicMs() const
{
    // The first reading starts the timer.
    if (!m_timer.isValid())
        const_cast<QElapsedTimer&>(m_timer).start();
    return m_timer.elapsed();
}

void Clock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(ms);
}

namespace {
Clock* g_override = nullptr;
}

Clock& clock()
{
    static Clock systemClock;
    return g_override ? *g_override : systemClock;
}

void setClock(Clock* replacement)
{
    g_override = replacement;
}

} // namespace rt
