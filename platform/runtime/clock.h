#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace rt {

// The one clock the program reads: wall time for dates and records, and a
// monotonic count for waits and timeouts. Tests put their own in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    // Milliseconds on a monotonic clock; only differences mean anything.
    virtual qint64 monotonicMs() const;
    // Lets the clock pass time while a caller waits (the test clock advances itself).
    virtual void sleepMs(int ms);
    QDate today() const { return now().date(); }

private:
    QElapsedTimer m_timer;
};

Clock& clock();
// Installs a replacement clock (not owned); nullptr brings back the system clock.
void setClock(Clock* replacement);

} // namespace rt
