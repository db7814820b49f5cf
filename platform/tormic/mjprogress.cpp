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
    bool now = true;
    if (m_interval > 0 && isVisible()) {
        const qint64 at = rt::clock().monotonicMs();
        now = !m_repainted || at - m_repaintedAt >= m_interval;
        if (now) {
            m_repaintedAt = at;
            m_repainted = true;
        }
    }
    // The bar would repaint itself on the spot on a new value. Its value is set
    // quietly and painted with the rest (the title, the list's marks) in one
    // round; a value held back is only marked for painting, so that the next
    // painting of the screen, or the event loop, shows it.
    bar->setUpdatesEnabled(false);
    bar->setValue(percent);
    bar->setUpdatesEnabled(true);
    if (now)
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
