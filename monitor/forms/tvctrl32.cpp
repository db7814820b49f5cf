/*
 * Wraps a VideoWatch in a modal camera screen. The settings are read first and no screen is made
 * without a controller; the constructor then builds the widgets and wires the watch, and the first
 * show or activation starts it. Key presses go into a queue that the watch empties through its key
 * source, while its signals fill the boxes, open the camera's dialogs and finally raise the flag
 * without which closeEvent refuses to close.
 */
#include "monitor/forms/tvctrl32.h"

#include "monitor/forms/picturebox.h"
#include "platform/capture/capturecontrol.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace monitor {

// The caller must test for nullptr; a screen made without a parent is also the caller's to delete.
FrmTvctrl32* FrmTvctrl32::create(QWidget* parent)
{
    const VideoSettings settings = readVideoSettings();
    if (!settings.controller) {
        rt::alert(QStringLiteral("默認控制器 [%1] 不存在﹐請在「設置初始機號」中重新設置後再進行影像監控﹗")
                      .arg(settings.gcSetId),
            rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return nullptr;
    }
    return new FrmTvctrl32(settings, parent);
}

FrmTvctrl32::FrmTvctrl32(const VideoSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("frmTvctrl32"));
    setWindowTitle(QStringLiteral("影像監控"));
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    // CustomizeWindowHint drops the default title bar buttons, so there is no close button and the
    // way out is through the watch.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    // Kept in a member so that they last as long as the screen, not just the constructor.
    for (const char* table : { "set", "door", "orders" })
        m_tables.push_back(std::make_unique<rt::TableUse>(QString::fromLatin1(table), false));

    m_camera = capture::createCaptureControl();
    QWidget* video = m_camera->createVideoWidget(this);
    video->setMinimumSize(320, 240);

    auto* hints = new QVBoxLayout;
    int n = 1;
    for (const QString& hint : { QStringLiteral("按<ESC>鍵退出圖象監控!"), QStringLiteral("按<HOME>鍵設置視頻屬性!"),
             QStringLiteral("按<TAB>鍵設置視頻通道!") }) {
        auto* label = new QLabel(hint, this);
        // n is raised after use, so the hints become Label9, Label10 and Label11, following the
        // Label1 to Label8 that RecordFields names.
        label->setObjectName(QStringLiteral("Label%1").arg(8 + n++));
        hints->addWidget(label);
    }
    hints->addStretch();

    auto* fields = new QGridLayout;
    m_fields.build(this, fields, 8);
    m_photo = new PictureBox(this);
    m_photo->setObjectName(QStringLiteral("Image1"));
    m_filed = new PictureBox(this);
    m_filed->setObjectName(QStringLiteral("Image2"));
    for (PictureBox* box : { m_photo, m_filed }) {
        box->setFrameShape(QFrame::StyledPanel);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        box->setFixedSize(150, 120);
    }
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(m_photo);
    pictures->addWidget(m_filed);
    pictures->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(video, 1);
    left->addLayout(hints);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(pictures);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    resize(820, 480);

    // Opening: the password handed to the library once.
    m_values.open(m_settings.gnBaudRate);
    m_watch = new VideoWatch(m_camera.get(), m_settings, this);
    // Gives one key per call, oldest first; 0 means that none is waiting, so the watch is never
    // held up here.
    m_watch->setKeySource([this] { return m_keys.isEmpty() ? 0 : m_keys.dequeue(); });
    connect(m_watch, &VideoWatch::display, this, &FrmTvctrl32::showRecord);
    connect(m_watch, &VideoWatch::videoPropertyAsked, this, [this] { m_camera->DlgVideoProperty(this); });
    connect(m_watch, &VideoWatch::videoSourceAsked, this, [this] { m_camera->DlgVideoSource(this); });
    connect(m_watch, &VideoWatch::ended, this, [this] {
        // Must come before accept: closing can pass through closeEvent, which ignores the request
        // while this is false.
        m_ended = true;
        accept();
    });
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
FrmTvctrl32::~FrmTvctrl32() = default;

bool FrmTvctrl32::event(QEvent* e)
{
    // The watch starts when the screen first becomes active.
    if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && !m_started) {
        // Set at once, not when the timer fires: Show and WindowActivate usually arrive one after
        // the other, and the second must not queue another start.
        m_started = true;
        // The zero timer lets this event finish first; start then runs from the event loop.
        QTimer::singleShot(0, this, [this] { m_watch->start(); });
    }
    return QDialog::event(e);
}

// The base handler is not called, since on Esc it would reject the dialog at once instead of
// letting the watch end first.
void FrmTvctrl32::keyPressEvent(QKeyEvent* e)
{
    // Esc, Home and Tab wait for the watch's next cycle; nothing else acts.
    switch (e->key()) {
    case Qt::Key_Escape:
        m_keys.enqueue(VideoWatch::kEscape);
        break;
    case Qt::Key_Home:
        m_keys.enqueue(VideoWatch::kHome);
        break;
    case Qt::Key_Tab:
        m_keys.enqueue(VideoWatch::kTab);
        break;
    default:
        break;
    }
}

void FrmTvctrl32::closeEvent(QCloseEvent* e)
{
    // Only the end of the watch closes the screen.
    if (m_ended)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void FrmTvctrl32::showRecord(const RecordView& view, const QString& filed)
{
    m_fields.show(view);
    m_photo->showFile(view.photo);
    m_filed->showFile(filed);
}

} // namespace monitor
