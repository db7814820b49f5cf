/*
 * Lets the operator choose the device that reads new cards, with its number or port, and the video
 * window mode. The constructor loads the stored settings before connecting signals, so only later
 * edits reach changed(). The chosen device decides which number box is enabled, both at loading
 * and on each click. Saving gathers the controls into one record and passes the result of the
 * write to saved().
 */
#include "devices/forms/reader2.h"

#include "devices/readers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

FrmReader2::FrmReader2(QWidget* parent)
    : ReaderDialog(QStringLiteral("frmReader2"), QStringLiteral("設置初始機號"), parent)
{
    m_readType = addOptions(QStringLiteral("設置新卡初始化設備"), QStringLiteral("grpReadType"),
        { { QStringLiteral("optController"), QStringLiteral("指定控制器"), 1 },
            { QStringLiteral("optIdIssuer"), QStringLiteral("ID發卡機"), 2 },
            { QStringLiteral("optIcIssuer"), QStringLiteral("IC發卡機"), 3 } });

    auto* boxes = new QGridLayout;
    m_readerId = addNumberBox(boxes, 0, QStringLiteral("指定控制器號"), QStringLiteral("spnReaderId"), 0, kReaderIdMax,
        QStringLiteral("輸入0─254的值"));
    m_comPortId = addNumberBox(boxes, 1, QStringLiteral("指定通訊端口"), QStringLiteral("spnComPortId"), kComPortMin,
        kComPortMax, QStringLiteral("輸入1─255的值"));
    m_layout->addLayout(boxes);

    m_windowMode = addOptions(QStringLiteral("設置影像監控視窗"), QStringLiteral("grpWindowMode"),
        { { QStringLiteral("optOverlay"), QStringLiteral("覆蓋視窗"), 1 },
            { QStringLiteral("optPreview"), QStringLiteral("預覽視窗"), 2 } });

    finish(QStringLiteral("说明：设置当前默认控制器号和当前默认读卡器号，可作为[图象监控]时参与图象监控的机号或"
                          "[新卡初始化]时读卡的机号。"));

    const ReaderSettings s = readReaderSettings();
    // The button ids 1 to 3 are the readType values themselves, so a further device needs its own
    // id in the list above. Checking a button in code does not emit idClicked, which is why
    // followReadType() is called separately below.
    m_readType->button(s.readType)->setChecked(true);
    // Without a stored device both boxes stay enabled until the operator chooses one.
    if (s.readTypeStored)
        followReadType(s.readType);
    m_readerId->setValue(s.readerId);
    m_windowMode->button(s.overlay ? 1 : 2)->setChecked(true);
    m_comPortId->setValue(s.comPortId);

    connect(m_readType, &QButtonGroup::idClicked, this, [this](int id) {
        followReadType(id);
        changed();
    });
    connect(m_readerId, &QSpinBox::valueChanged, this, &FrmReader2::changed);
    connect(m_comPortId, &QSpinBox::valueChanged, this, &FrmReader2::changed);
    connect(m_windowMode, &QButtonGroup::idClicked, this, &FrmReader2::changed);
    connect(m_save, &QPushButton::clicked, this, &FrmReader2::save);
}

// Exactly one of the two boxes is enabled after this call: for 1 the controller number, for 2 or 3
// the port.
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
    // A disabled box still returns its value, so both numbers are written whichever device is
    // chosen, and the unused one is kept for a later switch.
    s.readerId = m_readerId->value();
    s.comPortId = m_comPortId->value();
    s.overlay = m_windowMode->checkedId() == 1;
    saved(writeReaderSettings(s));
}

} // namespace devices
