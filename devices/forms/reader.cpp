#include "devices/forms/reader.h"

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

FrmReader::FrmReader(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReader"));
    setWindowTitle(QStringLiteral("設置當前默認機號"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("當前默認控制器號"), this), 0, 0);
    m_readerId = new QSpinBox(this);
    m_readerId->setObjectName(QStringLiteral("spnReaderId"));
    m_readerId->setRange(0, kReaderIdMax);
    m_readerId->setToolTip(QStringLiteral("輸入0─254的值"));
    boxes->addWidget(m_readerId, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("當前默認讀卡器號"), this), 0, 1);
    m_readerTou = new QSpinBox(this);
    m_readerTou->setObjectName(QStringLiteral("spnReaderTou"));
    m_readerTou->setRange(0, kReaderTouMax);
    m_readerTou->setToolTip(QStringLiteral("輸入0─4的值"));
    boxes->addWidget(m_readerTou, 1, 1);
    layout->addLayout(boxes);

    auto* group = new QGroupBox(QStringLiteral("設置圖象監控窗口"), this);
    group->setObjectName(QStringLiteral("grpWindowMode"));
    auto* groupLayout = new QHBoxLayout(group);
    m_windowMode = new QButtonGroup(this);
    auto* overlay = new QRadioButton(QStringLiteral("覆蓋窗口"), group);
    overlay->setObjectName(QStringLiteral("optOverlay"));
    auto* preview = new QRadioButton(QStringLiteral("預覽窗口"), group);
    preview->setObjectName(QStringLiteral("optPreview"));
    m_windowMode->addButton(overlay, 1);
    m_windowMode->addButton(preview, 2);
    groupLayout->addWidget(overlay);
    groupLayout->addWidget(preview);
    layout->addWidget(group);

    auto* note = new QLabel(QStringLiteral("說明﹕設置當前默認控制器號和當前默認讀卡器號﹐可作為[圖象監控]時參與圖象監控的機號或"
                                           "[新卡初始化]時讀卡的機號。"),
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

    // The stored values, each key by itself; only the operator's changes enable saving.
    const ReaderDefaults d = readReaderDefaults();
    m_readerId->setValue(d.readerId);
    m_readerTou->setValue(d.readerTou);
    m_windowMode->button(d.overlay ? 1 : 2)->setChecked(true);
    m_save->setEnabled(false);

    const auto changed = [this] { m_save->setEnabled(true); };
    connect(m_readerId, &QSpinBox::valueChanged, this, changed);
    connect(m_readerTou, &QSpinBox::valueChanged, this, changed);
    connect(m_windowMode, &QButtonGroup::idClicked, this, changed);
    connect(m_save, &QPushButton::clicked, this, &FrmReader::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmReader::save()
{
    ReaderDefaults d;
    d.readerId = m_readerId->value();
    d.readerTou = m_readerTou->value();
    d.overlay = m_windowMode->checkedId() == 1;
    if (!writeReaderDefaults(d)) {
        // Nothing is lost: the screen stays open with the operator's values.
        rt::alert(QStringLiteral("寫入 MENJIN.INI 失敗﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace devices
