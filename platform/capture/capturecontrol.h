#pragma once

// The video-capture control the video monitor hosts: a live camera picture in
// a widget of its own, connected in overlay or preview mode, with the video
// property and source dialogs, and still pictures written as JPEG files.
//
// How a screen uses it:
//   std::unique_ptr<capture::CaptureControl> camera = capture::createCaptureControl();
//   layout->addWidget(camera->createVideoWidget(this));   // Olecontrol1
//   if (camera->Connect(capture::CaptureControl::Overlay) == -1) ... // no camera
//   if (camera->EditCopy() && camera->SaveImageToJpg(path, 100)) ... // a snapshot
//   camera->DisConnect();
// Overlay mode shows the picture without taking stills: EditCopy() then fails,
// as it does while the camera is not connected.

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace capture {

class CaptureControl : public QObject {
    Q_OBJECT
public:
    enum Mode : int { Preview = 0, Overlay = 1 };

    ~CaptureControl() override;

    // The live picture, built once with the given parent (which owns it).
    virtual QWidget* createVideoWidget(QWidget* parent) = 0;
    // Connects the camera in `mode`: 0 when connected, -1 when the camera failed to connect.
    virtual int Connect(int mode) = 0;
    // Ends the camera connection (nothing when not connected).
    virtual void DisConnect() = 0;
    virtual bool isConnected() const = 0;
    virtual int mode() const = 0;
    // The video-properties dialog; returns when the operator closes it.
    virtual void DlgVideoProperty(QWidget* parent) = 0;
    // The video-source dialog, choosing among the cameras present; returns when closed.
    virtual void DlgVideoSource(QWidget* parent) = 0;
    // Takes the camera's current picture. False (and no picture held) when not
    // connected, in overlay mode, or when no picture came.
    virtual bool EditCopy() = 0;
    // Writes the picture taken as a JPEG file of `quality` (0-100), replacing
    // the file. False when no picture is held or the file could not be written.
    bool SaveImageToJpg(const QString& path, int quality);
    // The picture held since the last EditCopy() that succeeded.
    QImage picture() const { return m_picture; }

Q_SIGNALS:
    void connectedChanged(bool connected);

protected:
    explicit CaptureControl(QObject* parent = nullptr);
    void setPicture(const QImage& picture) { m_picture = picture; }

private:
    QImage m_picture;
};

// Whether camera features are available: a camera is present, or the test
// camera is asked for ([Camera] TestCamera=1 in MENJIN.INI).
bool cameraPresent();
// True when MENJIN.INI asks for the test camera.
bool testCameraWanted();
// The control: over the test camera when it is asked for, else over the cameras present.
std::unique_ptr<CaptureControl> createCaptureControl(QObject* parent = nullptr);

} // namespace capture
