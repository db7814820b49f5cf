/*
 * Lets the operator edit the default device numbers and the picture window mode. The constructor
 * builds the controls, fills them with the stored values and only then connects their signals, so
 * that loading does not count as a change. From there an edit reaches changed(), and the save
 * button collects the controls into one record for writeReaderDefaults(), whose result goes to
 * saved().
 */
#include "devices/forms/reader.h"

#include "devices/readers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devices {

FrmReader::FrmReader(QWidget* parent)
    : ReaderDialog(QStringLiteral("frmReader"), QStringLiteral("設置當前默認機號"), parent)
{
    auto* boxes = new QGridLayout;
    m_readerId = addNumberBox(boxes, 0, QStringLiteral("當前默認控制器號"), QStringLiteral("spnReaderId"), 0,
        kReaderIdMax, QStringLiteral("輸入0─254的值"));
    m_readerTou = addNumberBox(boxes, 1, QStringLiteral("當前默認讀卡器號"), QStringLiteral("spnReaderTou"), 0,
        kReaderTouMax, QStringLiteral("輸入0─4的值"));
    m_layout->addLayout(boxes);

    m_windowMode = addOptions(QStringLiteral("設置圖象監控窗口"), QStringLiteral("grpWindowMode"),
        { { QStringLiteral("optOverlay"), QStringLiteral("覆蓋窗口"), 1 },
            { QStringLiteral("optPreview"), QStringLiteral("預覽窗口"), 2 } });

    finish(QStringLiteral("說明﹕設置當前默認控制器號和當前默認讀卡器號﹐可作為[圖象監控]時參與圖象監控的機號或"
                          "[新卡初始化]時讀卡的機號。"));

    // The stored values, each key by itself; only the operator's changes enable saving.
    const ReaderDefaults d = readReaderDefaults();
    // QSpinBox limits a value to the range of the box, so a stored number outside it appears as
    // the nearest bound.
    m_readerId->setValue(d.readerId);
    m_readerTou->setValue(d.readerTou);
    m_windowMode->button(d.overlay ? 1 : 2)->setChecked(true);

    connect(m_readerId, &QSpinBox::valueChanged, this, &FrmReader::changed);
    connect(m_readerTou, &QSpinBox::valueChanged, this, &FrmReader::changed);
    connect(m_windowMode, &QButtonGroup::idClicked, this, &FrmReader::changed);
    connect(m_save, &QPushButton::clicked, this, &FrmReader::save);
}

void FrmReader::save()
{
    ReaderDefaults d;
    d.readerId = m_readerId->value();
    d.readerTou = m_readerTou->value();
    // The ids given to addOptions() carry the meaning: 1 is overlay, 2 is preview. The constructor
    // maps them back the same way.
    d.overlay = m_windowMode->checkedId() == 1;
    saved(writeReaderDefaults(d));
}

} // namespace devices
