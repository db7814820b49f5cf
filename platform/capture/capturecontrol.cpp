/*
 * Saves the held still picture as a JPEG file and chooses between the test camera and a real one.
 * The presence check and the factory ask the same setting, so they agree as long as it is
 * unchanged between the calls.
 */
#include "platform/capture/capturecontrol.h"

#include "platform/capture/qtcamera.h"
#include "platform/capture/testcamera.h"
#include "platform/runtime/profile.h"

#include <QFile>
#include <QImageWriter>
#include <QMediaDevices>
#include <QSaveFile>

namespace capture {

CaptureControl::CaptureControl(QObject* parent)
    : QObject(parent)
{
}

CaptureControl::~CaptureControl() = default;

bool CaptureControl::SaveImageToJpg(const QString& path, int quality)
{
    if (m_picture.isNull())
        return false;
    // Written whole or not at all: a reader never finds half a picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpg");
    // A quality outside the range is moved to the nearest limit: 150 is written as 100.
    writer.setQuality(qBound(0, quality, 100));
    if (!writer.write(m_picture)) {
        // Drops what was written so far, so a file already at `path` stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool testCameraWanted()
{
    return rt::iniNumber(QStringLiteral("Camera"), QStringLiteral("TestCamera"), 1) == 1;
}

bool cameraPresent()
{
    return testCameraWanted() || !QMediaDevices::videoInputs().isEmpty();
}

std::unique_ptr<CaptureControl> createCaptureControl(QObject* parent)
{
    if (testCameraWanted())
        return std::make_unique<TestCamera>(parent);
    return std::make_unique<QtCamera>(parent);
}

} // namespace capture
