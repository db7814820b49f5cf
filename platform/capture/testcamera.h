#pragma once

#include "platform/capture/capturecontrol.h"

#include <QPointer>
#include <QTimer>

class QLabel;

namespace capture {

// A camera for tests and for a machine without one: it makes frames of its
// own, each stamped with its running number and the time, ten a second while
// connected, and behaves as the control does over a real camera.
class TestCamera : public CaptureControl {
    Q_OBJECT
public:
    explicit TestCamera(QObject* parent = nullptr);
    ~TestCamera() override;

    QWidget* createVideoWidget(QWidget* parent) override;
    int Connect(int mode) override;
    void DisConnect() override;
    bool isConnected() const override { return m_connected; }
    int mode() const override { return m_mode; }
    void DlgVideoProperty(QWidget* parent) override;
    void DlgVideoSource(QWidget* parent) override;
    bool EditCopy() override;

    // The frame number shown now, and the snapshots taken so far.
    int frameNumber() const { return m_frame; }
    int snapshots() const { return m_snapshots; }
    // Makes Connect() fail, as with a camera that is unplugged.
    void setUnplugged(bool unplugged) { m_unplugged = unplugged; }
    // The frame `number` as the camera draws it.
    static QImage frame(int number, const QSize& size);

private:
    void nextFrame();

    QPointer<QLabel> m_view;
    QTimer m_timer;
    QSize m_size { 320, 240 };
    int m_frame = 0;
    int m_snapshots = 0;
    int m_mode = Overlay;
    bool m_connected = false;
    bool m_unplugged = false;
};

} // namespace capture
