#pragma once

// The start-up splash `qianyan`: shows the product name and version over
// bitmaps/splash.jpg, runs the start-up maintenance while it is on screen and
// stays until at least three seconds have passed on rt::clock()'s monotonic
// count since it appeared (or the maintenance ended, whichever is later).

#include "shell/maintenance.h"

#include <QWidget>

namespace shell {

class FrmQianyan : public QWidget {
    Q_OBJECT
public:
    explicit FrmQianyan(QWidget* parent = nullptr);
    // Shows the splash, runs the maintenance, waits out the minimum time and closes.
    void run();
    static constexpr qint64 timeoutMs = 3000;
    const MaintenanceReport& report() const { return m_report; }

private:
    MaintenanceReport m_report;
};

// The splash the application object runs before the login.
void runSplash();

} // namespace shell
