#pragma once

#include "devices/exchange.h"
#include "monitor/forms/recordfields.h"
#include "monitor/videomonitor.h"

#include <QDialog>
#include <QQueue>
#include <memory>

class QLineEdit;

namespace capture {
class CaptureControl;
}

namespace rt {
class TableUse;
}

namespace monitor {

class PictureBox;

// The video monitor `tvctrl32` ("影像監控"): watches the default controller
// with the camera from its first activation until Esc, files a snapshot
// under each swipe of a known card and shows the last record of each batch.
// Modal; it closes itself when the watch ends.
class FrmTvctrl32 : public QDialog {
    Q_OBJECT
public:
    // The screen, or nullptr (after telling the operator) when [Defaults]
    // ReaderId names no controller.
    static FrmTvctrl32* create(QWidget* parent = nullptr);
    ~FrmTvctrl32() override;

    capture::CaptureControl* camera() const { return m_camera.get(); }
    VideoWatch* watch() const { return m_watch; }
    int windowmode() const { return m_settings.windowmode; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    FrmTvctrl32(const VideoSettings& settings, QWidget* parent);
    void showRecord(const RecordView& view, const QString& filed);

    VideoSettings m_settings;
    devices::DeviceScreenValues m_values;
    std::unique_ptr<capture::CaptureControl> m_camera;
    VideoWatch* m_watch = nullptr;
    RecordFields m_fields;
    PictureBox* m_photo = nullptr;
    PictureBox* m_filed = nullptr;
    QQueue<int> m_keys;
    bool m_started = false;
    bool m_ended = false;
    std::vector<std::unique_ptr<rt::TableUse>> m_tables;
};

} // namespace monitor
