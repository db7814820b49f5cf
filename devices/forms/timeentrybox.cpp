/*
 * Checks the typed time when the box is left, shows the checked text and reports it through
 * timeLeft().
 */
#include "devices/forms/timeentrybox.h"

#include "devices/timesegments.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace devices {

TimeEntryBox::TimeEntryBox(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99:99"));
}

void TimeEntryBox::setTime(const QString& time)
{
    // Text set by code must not look like typing, so textChanged() stays silent; leave() reports
    // through timeLeft() instead.
    const QSignalBlocker blocker(this);
    setText(time);
}

bool TimeEntryBox::leave()
{
    const TimeEntry entry = checkTimeEntry(typedText());
    setTime(entry.text);
    Q_EMIT timeLeft(entry.text, entry.accepted);
    return entry.accepted;
}

void TimeEntryBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A window losing the focus as a whole is not the operator leaving the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!leave()) {
        QPointer<TimeEntryBox> self(this);
        // The focus change is still in progress here, so taking it back waits for the event loop.
        // A box hidden by then is left alone.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

} // namespace devices
