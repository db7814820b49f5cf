/*
 * Drives a camera through a Qt Multimedia session that joins the camera, the video widget and, in
 * preview mode, a still capture. Connect creates the camera on first use, DisConnect only stops
 * it, and EditCopy takes a still while it is active. Qt reports progress by signals, so Connect
 * and EditCopy turn a nested event loop in waitFor, for at most kWaitMs each time. Other slots and
 * timers of the thread can therefore run before these calls return.
 */
#include "platform/capture/qtcamera.h"

#include "platform/capture/choicedialog.h"

#include <QCamera>
#include <QEventLoop>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoWidget>

namespace capture {

namespace {

// Waits, turning the event loop, until `done` holds or the time is up.
template <typename Signal, typename Sender>
void waitFor(Sender* sender, Signal signal, const std::function<bool()>& done, int ms)
{
    // A state already reached may send no further signal, so it is tested before the loop starts.
    if (done())
        return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With the loop as context the connection ends when the loop is destroyed, so the references
    // held by the lambda do not outlive this call.
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    timeout.start(ms);
    loop.exec();
}

QString formatText(const QCameraFormat& f)
{
    // The rate is rounded to a whole number: 29.97 shows as "30 fps".
    return QStringLiteral("%1 × %2, %3 fps")
        .arg(f.resolution().width())
        .arg(f.resolution().height())
        .arg(f.maxFrameRate(), 0, 'f', 0);
}

} // namespace

QtCamera::QtCamera(QObject* parent)
    : CaptureControl(parent)
    , m_session(std::make_unique<QMediaCaptureSession>())
{
    m_device = QMediaDevices::defaultVideoInput();
}

QtCamera::~QtCamera()
{
    // Stops the camera while all members still exist. They are then destroyed in reverse order of
    // declaration, the image capture and the camera before the session they belong to.
    DisConnect();
}

QWidget* QtCamera::createVideoWidget(QWidget* parent)
{
    auto* view = new QVideoWidget(parent);
    view->setObjectName(QStringLiteral("Olecontrol1"));
    view->setMinimumSize(160, 120);
    m_view = view;
    m_session->setVideoOutput(view);
    return view;
}

void QtCamera::useDevice(const QCameraDevice& device)
{
    m_device = device;
    // A camera already created is switched in place and stays in the session; otherwise the next
    // Connect creates it with this device.
    if (m_camera)
        m_camera->setCameraDevice(device);
}

int QtCamera::Connect(int mode)
{
    // Any value other than Overlay counts as Preview. The mode is kept even when the connection
    // then fails.
    m_mode = mode == Overlay ? Overlay : Preview;
    if (m_device.isNull())
        return -1;
    if (!m_camera) {
        m_camera = std::make_unique<QCamera>(m_device);
        m_session->setCamera(m_camera.get());
    }
    // Stills only in preview mode.
    if (m_mode == Preview && !m_imageCapture) {
        m_imageCapture = std::make_unique<QImageCapture>();
        m_session->setImageCapture(m_imageCapture.get());
    } else if (m_mode == Overlay && m_imageCapture) {
        // The session lets go of the capture before it is destroyed.
        m_session->setImageCapture(nullptr);
        m_imageCapture.reset();
    }
    m_camera->start();
    QCamera* camera = m_camera.get();
    waitFor(camera, &QCamera::activeChanged, [camera] { return camera->isActive() || camera->error() != QCamera::NoError; },
        kWaitMs);
    // Only the active state decides, so an error and a time-out both end in -1. The stop withdraws
    // the start request, so the camera does not come up after the caller was told it failed.
    if (!camera->isActive()) {
        camera->stop();
        return -1;
    }
    Q_EMIT connectedChanged(true);
    return 0;
}

void QtCamera::DisConnect()
{
    // Keeps a second call, or one before any Connect, from sending the signal again.
    if (!m_camera || !m_camera->isActive())
        return;
    m_camera->stop();
    Q_EMIT connectedChanged(false);
}

bool QtCamera::isConnected() const
{
    return m_camera && m_camera->isActive();
}

bool QtCamera::EditCopy()
{
    // Cleared first, so after a failed attempt SaveImageToJpg finds no picture instead of an older
    // one.
    setPicture(QImage());
    if (!isConnected() || m_mode != Preview || !m_imageCapture)
        return false;
    QImageCapture* capture = m_imageCapture.get();
    waitFor(capture, &QImageCapture::readyForCaptureChanged, [capture] { return capture->isReadyForCapture(); },
        kWaitMs);
    if (!capture->isReadyForCapture())
        return false;
    QImage taken;
    bool failed = false;
    const int id = capture->capture();
    // The id ties a picture to this request: one that arrives late from an earlier, timed-out
    // request is ignored.
    const auto got = connect(capture, &QImageCapture::imageCaptured, this, [&](int requestId, const QImage& image) {
        if (requestId == id)
            taken = image;
    });
    const auto error = connect(capture, &QImageCapture::errorOccurred, this, [&](int requestId) {
        if (requestId == id)
            failed = true;
    });
    // Qt calls slots in the order they were connected, so the handler above has filled `taken`
    // before waitFor tests it on the same signal.
    waitFor(capture, &QImageCapture::imageCaptured, [&] { return !taken.isNull() || failed; }, kWaitMs);
    // Both handlers refer to locals of this call, and their context object lives on, so they must
    // be removed before returning.
    disconnect(got);
    disconnect(error);
    if (taken.isNull())
        return false;
    setPicture(taken);
    return true;
}

void QtCamera::DlgVideoProperty(QWidget* parent)
{
    if (m_device.isNull())
        return;
    const QList<QCameraFormat> formats = m_device.videoFormats();
    QStringList items;
    int current = -1;
    for (int i = 0; i < formats.size(); ++i) {
        items << formatText(formats.at(i));
        if (m_camera && formats.at(i) == m_camera->cameraFormat())
            current = i;
    }
    const int chosen
        = chooseFromList(parent, QStringLiteral("dlgVideoProperty"), QStringLiteral("視頻屬性"), items, current);
    if (chosen >= 0 && m_camera)
        m_camera->setCameraFormat(formats.at(chosen));
}

void QtCamera::DlgVideoSource(QWidget* parent)
{
    // The same copy of the list gives the rows and resolves the choice, so a camera plugged in
    // while the dialog is open cannot shift the index.
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    QStringList items;
    int current = -1;
    for (int i = 0; i < inputs.size(); ++i) {
        items << inputs.at(i).description();
        if (inputs.at(i) == m_device)
            current = i;
    }
    const int chosen
        = chooseFromList(parent, QStringLiteral("dlgVideoSource"), QStringLiteral("視頻來源"), items, current);
    if (chosen >= 0)
        useDevice(inputs.at(chosen));
}

} // namespace capture
