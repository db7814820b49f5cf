/*
 * Draws numbered frames in place of a camera's and shows them in a label. Connect starts a 100 ms
 * timer whose ticks raise the frame number and redraw the label. EditCopy draws the current number
 * afresh at the chosen size, so a still does not depend on the label or its scaling, though its
 * time is that of the snapshot.
 */
#include "platform/capture/testcamera.h"

#include "platform/capture/choicedialog.h"
#include "platform/runtime/clock.h"

#include <QLabel>
#include <QPainter>

namespace capture {

TestCamera::TestCamera(QObject* parent)
    : CaptureControl(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TestCamera::nextFrame);
}

TestCamera::~TestCamera() = default;

QImage TestCamera::frame(int number, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // The hue moves 7 degrees a frame and wraps at 360: frame 60 gives 420 % 360 = 60.
    image.fill(QColor::fromHsv((number * 7) % 360, 80, 200));
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont f = p.font();
    // The text grows with the frame: a height of 240 gives 40 pixels.
    f.setPixelSize(size.height() / 6);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter,
        QStringLiteral("TEST %1\n%2").arg(number).arg(rt::clock().now().toString(QStringLiteral("HH:mm:ss"))));
    p.end();
    return image;
}

QWidget* TestCamera::createVideoWidget(QWidget* parent)
{
    auto* view = new QLabel(parent);
    view->setObjectName(QStringLiteral("Olecontrol1"));
    view->setAlignment(Qt::AlignCenter);
    view->setMinimumSize(160, 120);
    view->setStyleSheet(QStringLiteral("background: black"));
    m_view = view;
    return view;
}

int TestCamera::Connect(int mode)
{
    // Tested before anything changes, so a refused call leaves the mode and a running connection
    // as they were.
    if (m_unplugged)
        return -1;
    m_mode = mode == Overlay ? Overlay : Preview;
    // While connected, a further call only changes the mode, with no extra frame and no signal.
    if (!m_connected) {
        m_connected = true;
        // Shows a picture at once instead of after the first 100 ms.
        nextFrame();
        m_timer.start();
        Q_EMIT connectedChanged(true);
    }
    return 0;
}

void TestCamera::DisConnect()
{
    if (!m_connected)
        return;
    // Cleared before the signal goes out, so a listener asking isConnected() gets false.
    m_connected = false;
    m_timer.stop();
    if (m_view)
        m_view->clear();
    Q_EMIT connectedChanged(false);
}

void TestCamera::nextFrame()
{
    ++m_frame;
    // The pointer turns null when the label is deleted by its parent; the frames are still counted
    // then.
    if (m_view)
        m_view->setPixmap(QPixmap::fromImage(frame(m_frame, m_size)).scaled(m_view->size(), Qt::KeepAspectRatio));
}

bool TestCamera::EditCopy()
{
    setPicture(QImage());
    if (!m_connected || m_mode != Preview)
        return false;
    ++m_snapshots;
    setPicture(frame(m_frame, m_size));
    return true;
}

void TestCamera::DlgVideoProperty(QWidget* parent)
{
    const QList<QSize> offered { { 320, 240 }, { 640, 480 } };
    QStringList items;
    for (const QSize& s : offered)
        items << QStringLiteral("%1 × %2").arg(s.width()).arg(s.height());
    const int chosen = chooseFromList(
        parent, QStringLiteral("dlgVideoProperty"), QStringLiteral("視頻屬性"), items, int(offered.indexOf(m_size)));
    // A new size shows from the next frame drawn, and stills use it at once.
    if (chosen >= 0)
        m_size = offered.at(chosen);
}

void TestCamera::DlgVideoSource(QWidget* parent)
{
    chooseFromList(parent, QStringLiteral("dlgVideoSource"), QStringLiteral("視頻來源"),
        { QStringLiteral("測試攝像機") }, 0);
}

} // namespace capture
