#include "devices/forms/reader2.h"

#include "devices/readers.h"
#include "platform/runtime/prompter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

namespace {

QRadioButton* option(QButtonGroup* group, QWidget* box, QLayout* layout, const QString& name, const QString& text, int id)
{
    auto* b = new QRadioButton(text, box);
    b->setObjectName(name);
    group->addButton(b, id);
    layout->addWidget(b);
    return b;
}

} // namespace

FrmReader2::FrmReader2(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReader2"));
    setWindowTitle(QStringLiteral("設置初始機號"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    auto* device = new QGroupBox(QStringLiteral("設置新卡初始化設備"), this);
    device->setObjectName(QStringLiteral("grpReadType"));
    auto* deviceLayout = new QHBoxLayout(device);
    m_readType = new QButtonGroup(this);
    option(m_readType, device, deviceLayout, QStringLiteral("optController"), QStringLiteral("指定控制器"), 1);
    option(m_readType, device, deviceLayout, QStringLiteral("optIdIssuer"), QStringLiteral("ID發卡機"), 2);
    option(m_readType, device, deviceLayout, QStringLiteral("optIcIssuer"), QStringLiteral("IC發卡機"), 3);
    layout->addWidget(device);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("指定控制器號"), this), 0, 0);
    m_readerId = new QSpinBox(this);
    m_readerId->setObjectName(QStringLiteral("spnReaderId"));
    m_readerId->setRange(0, kReaderIdMax);
    m_readerId->setToolTip(QStringLiteral("輸入0─254的值"));
    boxes->addWidget(m_readerId, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("指定通訊端口"), this), 0, 1);
    m_comPortId = new QSpinBox(this);
    m_comPortId->setObjectName(QStringLiteral("spnComPortId"));
    m_comPortId->setRange(kComPortMin, kComPortMax);
    m_comPortId->setToolTip(QStringLiteral("輸入1─255的值"));
    boxes->addWidget(m_comPortId, 1, 1);
    layout->addLayout(boxes);

    auto* window = new QGroupBox(QStringLiteral("設置影像監控視窗"), this);
    window->setObjectName(QStringLiteral("grpWindowMode"));
    auto* windowLayout = new QHBoxLayout(window);
    m_windowMode = new QButtonGroup(this);
    option(m_windowMode, window, windowLayout, QStringLiteral("optOverlay"), QStringLiteral("覆蓋視窗"), 1);
    option(m_windowMode, window, windowLayout, QStringLiteral("optPreview"), QStringLiteral("預覽視窗"), 2);
    layout->addWidget(window);

    auto* note = new QLabel(QStringLiteral("说明：设置当前默认控制器号和当前默认读卡器号，可作为[图象监控]时参与图象监控的机号或"
                                           "[新卡初始化]时读卡的机号。"),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("設置為當前默認值"), this);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    const ReaderSettings s = readReaderSettings();
    m_readType->button(s.readType)->setChecked(true);
    // Without a stored device both boxes stay enabled until the operator chooses one.
    if (s.readTypeStored)
        followReadType(s.readType);
    m_readerId->setValue(s.readerId);
    m_windowMode->button(s.overlay ? 1 : 2)->setChecked(true);
    m_comPortId->setValue(s.comPortId);
    m_save->setEnabled(false);

    const auto changed = [this] { m_save->setEnabled(true); };
    connect(m_readType, &QButtonGroup::idClicked, this, [this, changed](int id) {
        followReadType(id);
        changed();
    });
    connect(m_readerId, &QSpinBox::valueChanged, this, changed);
    connect(m_comPortId, &QSpinBox::valueChanged, this, changed);
    connect(m_windowMode, &QButtonGroup::idClicked, this, changed);
    connect(m_save, &QPushButton::clicked, this, &FrmReader2::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmReader2::followReadType(int readType)
{
    // The reader controller reads by its number; the card-issuing devices by their port.
    m_readerId->setEnabled(readType == 1);
    m_comPortId->setEnabled(readType != 1);
}

void FrmReader2::save()
{
    ReaderSettings s;
    s.readType = m_readType->checkedId();
    s.readerId = m_readerId->value();
    s.comPortId = m_comPortId->value();
    s.overlay = m_windowMode->checkedId() == 1;
    if (!writeReaderSettings(s)) {
        // Nothing is lost: the screen stays open with the operator's values.
        rt::alert(QStringLiteral("寫入 MENJIN.INI 失敗﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace devices
