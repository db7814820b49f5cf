#pragma once

#include "platform/capture/capturecontrol.h"

#include <QCameraDevice>
#include <QPointer>
#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;

namespace capture {

// The control over a camera of this machine through Qt Multimedia: the
// camera's picture in a video widget; in preview mode an image capture takes
// the stills.
class QtCamera : public CaptureControl {
    Q_OBJECT
public:
    explicit QtCamera(QObject* parent = nullptr);
    ~QtCamera() override;

    QWidget* createVideoWidget(QWidget* parent) override;
    int Connect(int mode) override;
    void DisConnect() override;
    bool isConnected() const override;
    int mode() const override { return m_mode; }
    void DlgVideoProperty(QWidget* parent) override;
    void DlgVideoSource(QWidget* parent) override;
    bool EditCopy() override;

    // How long Connect() and EditCopy() wait for the camera.
    static constexpr int kWaitMs = 3000;

private:
    void useDevice(const QCameraDevice& device);

    QCameraDevice m_device;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
    QPointer<QVideoWidget> m_view;
    int m_mode = Overlay;
};

} // namespace capture
