/*
 * Shows a modal dialog that copies one door's parameters onto the doors selected in a list. The
 * constructor fills the list from copyTargets(). copy() turns the selected rows back into doors,
 * reads the check boxes through parts() and hands both to copyParameters(). That call reports each
 * step through a callback that rewrites the window title, and its result decides between an error
 * box and a title saying the copy is done. The dialog stays open after either outcome, so another
 * copy can follow.
 */
#include "devices/forms/copycs.h"

#include "platform/runtime/prompter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

namespace {

const QString kCaption = QStringLiteral("複製參數");

} // namespace

FrmCopycs::FrmCopycs(const QString& sourceDoor, QWidget* parent)
    : QDialog(parent)
    , m_source(sourceDoor.trimmed())
{
    setObjectName(QStringLiteral("frmCopycs"));
    setWindowTitle(kCaption);
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    // The door texts are blank-filled columns; a fixed-width face keeps them aligned.
    const QFont columns(QStringLiteral("Noto Sans Mono CJK TC"), 9);

    auto* targetLabel = new QLabel(QStringLiteral("選定目的控制器﹕"), this);
    targetLabel->setObjectName(QStringLiteral("Label1"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setFont(columns);
    // Row i of the list shows m_doors[i], and copy() relies on that to get from a selected row to
    // its door. Sorting the list, or adding rows to only one of the two, would send the parameters
    // to the wrong doors.
    m_doors = copyTargets();
    for (const CopyDoor& d : m_doors)
        m_list->addItem(d.text);

    auto* sourceLabel = new QLabel(QStringLiteral("複製控制器來源﹕"), this);
    sourceLabel->setObjectName(QStringLiteral("Label2"));
    m_sourceText = new QLineEdit(copyDoor(m_source).text, this);
    m_sourceText->setObjectName(QStringLiteral("Text1"));
    m_sourceText->setReadOnly(true);
    m_sourceText->setFont(columns);

    auto* choice = new QGroupBox(QStringLiteral("複製參數選擇"), this);
    choice->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(choice);
    // The boxes start ticked, so a copy takes all six parts unless the operator clears some.
    // Numbers count from 1 and fill the grid three to a row: number 5 lands in row (5 - 1) / 3 =
    // 1, column (5 - 1) % 3 = 1.
    auto box = [&](QCheckBox*& b, const char* caption, int index) {
        b = new QCheckBox(QString::fromUtf8(caption), choice);
        b->setObjectName(QStringLiteral("Check%1").arg(index));
        b->setChecked(true);
        grid->addWidget(b, (index - 1) / 3, (index - 1) % 3);
    };
    box(m_door, "門參數", 1);
    box(m_segments, "時間段", 2);
    box(m_zones, "時間區", 3);
    box(m_holidays, "假日管制", 4);
    box(m_groups, "應用群組", 5);
    box(m_controller, "控制器參數", 6);

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &FrmCopycs::copy);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(targetLabel);
    layout->addWidget(m_list, 1);
    layout->addWidget(sourceLabel);
    layout->addWidget(m_sourceText);
    layout->addWidget(choice);
    layout->addLayout(buttons);
    resize(520, 460);
}

void FrmCopycs::run(const QString& sourceDoor, QWidget* parent)
{
    FrmCopycs dialog(sourceDoor, parent);
    // Blocks until the dialog closes; the result is dropped because copy() has already done its
    // work by then.
    dialog.exec();
}

CopyParts FrmCopycs::parts() const
{
    CopyParts p;
    p.door = m_door->isChecked();
    p.segments = m_segments->isChecked();
    p.zones = m_zones->isChecked();
    p.holidays = m_holidays->isChecked();
    p.groups = m_groups->isChecked();
    p.controller = m_controller->isChecked();
    return p;
}

void FrmCopycs::copy()
{
    QList<CopyDoor> targets;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected())
            targets << m_doors.at(row);
    }
    rt::EngineError error;
    const bool done = copyParameters(
        m_source, targets, parts(),
        [this](const CopyDoor& target) {
            setWindowTitle(QStringLiteral("複製參數---正在複製") + target.door + QStringLiteral("#門的參數..."));
            // Lets the new title be painted while the copy holds the event loop. User input is
            // held back until later, so a second click cannot start copy() again or close the
            // dialog halfway.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        &error);
    if (!done) {
        // The copy runs as one change: a failure leaves every target as it was.
        setWindowTitle(kCaption);
        rt::alert(QStringLiteral("複製參數失敗﹗目的門的參數都沒有改變。"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
            QStringLiteral("錯誤"));
        return;
    }
    setWindowTitle(QStringLiteral("複製參數---完成﹗"));
}

} // namespace devices
