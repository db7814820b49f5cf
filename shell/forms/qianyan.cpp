/*
 * Shows a frameless window in the middle of the primary screen, runs the start-up maintenance and
 * keeps the window up for a minimum time. The maintenance is called directly from run(), after the
 * window has been shown and its first events handled. Its report stays in the window object, so it
 * is gone once the local splash in runSplash() ends.
 */
#include "shell/forms/qianyan.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/progfolder.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

FrmQianyan::FrmQianyan(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("qianyan"));
    setWindowTitle(QString());
    const QPixmap picture(rt::resolveNoCase(rt::programFolder(), QStringLiteral("bitmaps/splash.jpg")));
    auto* layout = new QVBoxLayout(this);
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("picture"));
    auto* name = new QLabel(QStringLiteral("VARNEL"), this);
    name->setObjectName(QStringLiteral("lblProduct"));
    auto* version = new QLabel(QStringLiteral("9.0"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    QFont big = name->font();
    big.setPointSize(28);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    version->setAlignment(Qt::AlignCenter);
    if (!picture.isNull()) {
        setFixedSize(picture.size());
        QPalette pal = palette();
        // The picture is the window's background brush, with the labels lying over it. A brush
        // repeats over a larger area, so the window is fixed at the picture's size.
        pal.setBrush(QPalette::Window, picture);
        setPalette(pal);
        setAutoFillBackground(true);
    } else {
        setFixedSize(420, 240);
    }
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addStretch();
    background->hide();
    // The size is already fixed here, so the offset is final: a 420 by 240 window on a 1920 by
    // 1080 area lands at (750, 420).
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void FrmQianyan::run()
{
    show();
    QApplication::processEvents();
    // Counting starts after the window's first events. Maintenance taking 1200 ms leaves about
    // 1800 ms to wait; at 5000 ms the loop is skipped.
    const qint64 shownAt = rt::clock().monotonicMs();
    m_report = dataweihu();
    // Pending window events keep the splash drawn while the minimum time runs out.
    while (rt::clock().monotonicMs() - shownAt < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        rt::clock().sleepMs(20);
    }
    close();
}

void runSplash()
{
    FrmQianyan splash;
    splash.run();
}

} // namespace shell
