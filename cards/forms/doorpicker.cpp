/*
 * Lets the operator choose a door in use and one of 16 access groups, and turns the choice into a
 * registration string. The constructor fills both lists and sets m_ready only if there is a door,
 * which pick checks before it opens the dialog. confirm then builds the string from the selected
 * entries, and pick returns it.
 */
#include "cards/forms/doorpicker.h"

#include "cards/orders.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace cards {

FrmTimlimit::FrmTimlimit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTimlimit"));
    setWindowTitle(QStringLiteral("設置IC卡權限"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QGridLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(rt::progPath(QStringLiteral("bitmaps/text.bmp"))));
    layout->addWidget(picture, 0, 0, 3, 1);

    layout->addWidget(new QLabel(QStringLiteral("通行門號"), this), 0, 1);
    m_doors = new QComboBox(this);
    m_doors->setObjectName(QStringLiteral("cboDoor"));
    m_doors->setEditable(false);
    for (const DoorChoice& d : doorsInUse()) {
        // Two columns: the door with its name, the controller with its name.
        const QString first = d.door + QLatin1Char(' ') + d.doorName;
        const QString second = d.controller + QLatin1Char(' ') + d.controllerName;
        // The padding lines the second column up at character 24; a longer first part is not cut
        // and pushes it right. The numbers travel as item data, so confirm need not take the shown
        // text apart.
        m_doors->addItem(first.leftJustified(24) + second, QStringList { d.door, d.controller });
    }
    layout->addWidget(m_doors, 0, 2);

    layout->addWidget(new QLabel(QStringLiteral("應用群組"), this), 1, 1);
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("cboGroup"));
    m_groups->setEditable(false);
    // Groups 00 to 15. The two digits must stay at the front, because confirm reads the group from
    // them.
    for (int g = 0; g < 16; ++g)
        m_groups->addItem(QStringLiteral("%1#應用群組").arg(g, 2, 10, QLatin1Char('0')));
    layout->addWidget(m_groups, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(ok, 2, 1);
    layout->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, &FrmTimlimit::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A constructor cannot return a failure, so m_ready stays false and tells pick not to open the
    // dialog.
    if (m_doors->count() == 0) {
        rt::prompter().messageBox(QStringLiteral("文件中沒有門機號可進行登錄﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
                                  QStringLiteral("信息"));
        return;
    }
    m_doors->setCurrentIndex(0);
    m_groups->setCurrentIndex(0);
    m_ready = true;
}

void FrmTimlimit::confirm()
{
    const QStringList door = m_doors->currentData().toStringList();
    // Without a selected door the data is an empty list, and the dialog stays open.
    if (door.size() != 2)
        return;
    // The group's first two characters are its number: "07#應用群組" gives "07". The string is set
    // before accept because pick reads it once exec returns.
    m_result = registrationStringOfDoor(door.at(0).left(4), m_groups->currentText().left(2));
    accept();
}

QString FrmTimlimit::pick(QWidget* parent)
{
    FrmTimlimit dialog(parent);
    if (!dialog.ready())
        return QString();
    // result() is this class's text, which hides the integer result() of QDialog.
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
}

} // namespace cards
