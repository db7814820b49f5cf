#pragma once

#include <QLineEdit>

namespace devices {

// A "99:99" time box that runs the time-entry check when it is left: an
// accepted time shows zero-padded; a refused one shows "00:00" and the box
// takes the focus back. Either way timeLeft() tells the text it now shows.
class TimeEntryBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeEntryBox(QWidget* parent = nullptr);
    // Shows a stored time without running the check.
    void setTime(const QString& time);
    // The text as it stands in the box, blank positions kept ("7 :30", " 7:30"):
    // what the hour and minute are read from, by position.
    QString typedText() const { return displayText(); }
    // Runs the check as leaving the box does; true when the time was accepted.
    bool leave();

Q_SIGNALS:
    void timeLeft(const QString& text, bool accepted);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace devices
