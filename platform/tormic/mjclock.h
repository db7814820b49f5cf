#pragma once

// A running display of the PC's date and time, read from rt::clock() once a
// second. Place it on a screen: new tormic::MjClock(this).

#include <QLabel>
#include <QTimer>

namespace tormic {

class MjClock : public QLabel {
    Q_OBJECT
public:
    explicit MjClock(QWidget* parent = nullptr);
    // Shows the clock's current time now.
    void refresh();
    static QString format() { return QStringLiteral("yyyy/MM/dd HH:mm:ss"); }

private:
    QTimer m_timer;
};

} // namespace tormic
