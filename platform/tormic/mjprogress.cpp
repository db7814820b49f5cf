#include "platform/tormic/mjprogress.h"

#include "platform/runtime/clock.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace tormic {

MjProgressBar::MjProgressBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mjprogressbar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 100);
    bar->setValue(0);
    layout->addWidget(lblTitle);
    layout->addWidget(bar);
}

void MjProgressBar::setRepaintInterval(int ms)
{
    m_interval = qMax(0, ms);
    if (m_interval > 0 && !m_pending) {
        m_pending = new QTimer(this);
        m_pending->setSingleShot(true);
        connect(m_pending, &QTimer::timeout, this, [this] { bar->setValue(m_shown); });
    }
}

void MjProgressBar::ReSet(int total)
{
    m_total = qMax(0, total);
    m_done = 0;
    display(0);
}

void MjProgressBar::Update(int done)
{
    m_done = qMax(0, done);
    display(percent());
}

void MjProgressBar::Step(int done)
{
    const int shown = percent();
    m_done = qMax(0, done);
    if (percent() != shown || m_done >= m_total)
        Update(done);
}

void MjProgressBar::Complete()
{
    m_done = m_total;
    display(100);
}

void MjProgressBar::display(int percent)
{
    m_shown = percent;
    if (m_interval > 0 && isVisible()) {
        // The bar repaints itself at once on a new value: one held back waits for its turn.
        const qint64 now = rt::clock().monotonicMs();
        if (m_repainted && now - m_repaintedAt < m_interval) {
            if (!m_pending->isActive())
                m_pending->start(m_interval);
            return;
        }
        m_repaintedAt = now;
        m_repainted = true;
        m_pending->stop();
    }
    // The bar would repaint itself on the spot, and the event round after it
    // would paint the rest (the title, the list's marks): one painting does both.
    bar->setUpdatesEnabled(false);
    bar->setValue(percent);
    bar->setUpdatesEnabled(true);
    repaintNow();
}

int MjProgressBar::percent() const
{
    if (m_total <= 0)
        return m_done > 0 ? 100 : 0;
    return int(qMin<qint64>(100, qint64(m_done) * 100 / m_total));
}

void MjProgressBar::repaintNow()
{
    if (isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

MjProgressForm::MjProgressForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mjprogressform"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    mjprogressbar1 = new MjProgressBar(this);
    mjprogressbar1->setObjectName(QStringLiteral("mjprogressbar1"));
    layout->addWidget(mjprogressbar1);
    resize(360, 90);
}

} // namespace tormic
