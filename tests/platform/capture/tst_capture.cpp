/*
 * Exercises the camera control mainly through TestCamera, which makes its own frames and so needs
 * no hardware. The path followed is connect, take a still with EditCopy, then write that still as
 * a JPEG file; each step has to fail cleanly when the one before it did not succeed. Two tests
 * look at the choice between the test camera and the real one, and at the real one on a machine
 * without a camera.
 */
#include "platform/capture/capturecontrol.h"
#include "platform/capture/qtcamera.h"
#include "platform/capture/testcamera.h"
#include "platform/runtime/profile.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMediaDevices>
#include <QtTest>

using namespace capture;

class TestCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void stillsOnlyInPreviewWhileConnected_data();
    void stillsOnlyInPreviewWhileConnected();
    void theSnapshotIsTheFrameShownAsAJpegFile();
    void aPictureThatCannotBeWrittenIsReported();
    void anUnpluggedCameraFailsToConnect();
    void theTestCameraIsUsedWhenTheSettingAsksForIt();
    void withoutACameraTheControlDoesNotConnect();

private:
    // Renewed before each test and each data row, so no row finds a picture that an earlier one
    // saved.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

void TestCapture::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
}

void TestCapture::cleanup()
{
    m_folder.reset();
}

void TestCapture::stillsOnlyInPreviewWhileConnected_data()
{
    QTest::addColumn<bool>("connect");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("still");
    // Only the preview mode yields stills: overlay connects just as well, but EditCopy refuses
    // there.
    QTest::newRow("preview") << true << int(CaptureControl::Preview) << true;
    QTest::newRow("overlay") << true << int(CaptureControl::Overlay) << false;
    QTest::newRow("not connected") << false << int(CaptureControl::Preview) << false;
}

void TestCapture::stillsOnlyInPreviewWhileConnected()
{
    QFETCH(bool, connect);
    QFETCH(int, mode);
    QFETCH(bool, still);
    TestCamera camera;
    QWidget host;
    camera.createVideoWidget(&host);
    if (connect)
        QCOMPARE(camera.Connect(mode), 0);
    QCOMPARE(camera.isConnected(), connect);
    QCOMPARE(camera.EditCopy(), still);
    QCOMPARE(camera.picture().isNull(), !still);
    // A refused still must leave no trace, neither a picture nor a higher count.
    QCOMPARE(camera.snapshots(), still ? 1 : 0);
    // Without a picture nothing is written.
    const QString path = m_folder->file(QStringLiteral("shot.jpg"));
    QCOMPARE(camera.SaveImageToJpg(path, 100), still);
    QCOMPARE(QFile::exists(path), still);
}

void TestCapture::theSnapshotIsTheFrameShownAsAJpegFile()
{
    TestCamera camera;
    QWidget host;
    auto* view = qobject_cast<QLabel*>(camera.createVideoWidget(&host));
    QVERIFY(view);
    QCOMPARE(view->objectName(), QStringLiteral("Olecontrol1"));
    // Set up before Connect so that it sees both changes: one signal after connecting, two after
    // disconnecting.
    QSignalSpy connected(&camera, &CaptureControl::connectedChanged);
    QCOMPARE(camera.Connect(CaptureControl::Preview), 0);
    QCOMPARE(connected.size(), 1);
    // The frames move on while connected.
    const int first = camera.frameNumber();
    // QTRY_VERIFY keeps the event loop running while it waits, which a plain check would not do.
    QTRY_VERIFY(camera.frameNumber() > first);
    QVERIFY(!view->pixmap().isNull());
    QVERIFY(camera.EditCopy());
    const QImage taken = camera.picture();
    // The expected image is rebuilt from the current frame number, so that number must not move
    // between EditCopy and this line.
    QCOMPARE(taken, TestCamera::frame(camera.frameNumber(), taken.size()));

    const QString best = m_folder->file(QStringLiteral("best.jpg"));
    const QString low = m_folder->file(QStringLiteral("low.jpg"));
    // An older file under the same name must be replaced, not kept or reported as an error.
    QVERIFY(m_folder->write(QStringLiteral("best.jpg"), "an older file"));
    QVERIFY(camera.SaveImageToJpg(best, 100));
    QVERIFY(camera.SaveImageToJpg(low, 10));
    QImageReader reader(best);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage read = reader.read();
    // Format and size are compared but not the pixels, since JPEG does not keep them exactly.
    QCOMPARE(read.size(), taken.size());
    // The second argument of SaveImageToJpg is the quality, so 10 has to give a smaller file than
    // 100.
    QVERIFY(QFileInfo(low).size() < QFileInfo(best).size());

    camera.DisConnect();
    QVERIFY(!camera.isConnected());
    QCOMPARE(connected.size(), 2);
    // The earlier still does not help here: once disconnected, a new one is refused.
    QVERIFY(!camera.EditCopy());
}

void TestCapture::aPictureThatCannotBeWrittenIsReported()
{
    TestCamera camera;
    QCOMPARE(camera.Connect(CaptureControl::Preview), 0);
    QVERIFY(camera.EditCopy());
    QVERIFY(m_folder->write(QStringLiteral("file"), "not a folder"));
    // An ordinary file stands where the path needs a folder, so opening the picture for writing
    // must fail. The still itself was taken, which leaves writing as the only cause.
    QVERIFY(!camera.SaveImageToJpg(m_folder->file(QStringLiteral("file/shot.jpg")), 100));
}

void TestCapture::anUnpluggedCameraFailsToConnect()
{
    TestCamera camera;
    camera.setUnplugged(true);
    // Connect reports failure by -1 and success by 0, so the result must not be read as a truth
    // value.
    QCOMPARE(camera.Connect(CaptureControl::Preview), -1);
    QVERIFY(!camera.isConnected());
    QVERIFY(!camera.EditCopy());
}

void TestCapture::theTestCameraIsUsedWhenTheSettingAsksForIt()
{
    QVERIFY(!testCameraWanted());
    // Without the setting the answer depends on the machine, so it is compared with what Qt lists
    // instead of a fixed value.
    QCOMPARE(cameraPresent(), !QMediaDevices::videoInputs().isEmpty());
    QVERIFY(!qobject_cast<TestCamera*>(createCaptureControl().get()));
    // The setting takes effect on the next call, with no restart or reload in between.
    QVERIFY(rt::iniWrite(QStringLiteral("Camera"), QStringLiteral("TestCamera"), QStringLiteral("1")));
    QVERIFY(testCameraWanted());
    QVERIFY(cameraPresent());
    // The control made here lives only to the end of the statement, so the pointer may be tested
    // but not kept.
    QVERIFY(qobject_cast<TestCamera*>(createCaptureControl().get()));
    QVERIFY(rt::iniWrite(QStringLiteral("Camera"), QStringLiteral("TestCamera"), QStringLiteral("0")));
    QVERIFY(!testCameraWanted());
}

void TestCapture::withoutACameraTheControlDoesNotConnect()
{
    // Only a machine without a video input can show this failure; on others the test is skipped,
    // not passed.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    QtCamera camera;
    QWidget host;
    camera.createVideoWidget(&host);
    QCOMPARE(camera.Connect(CaptureControl::Preview), -1);
    QVERIFY(!camera.isConnected());
    QVERIFY(!camera.EditCopy());
    QVERIFY(!camera.SaveImageToJpg(m_folder->file(QStringLiteral("shot.jpg")), 100));
}

// The tests create widgets, so they need the full application object and not the one without a
// GUI.
QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
