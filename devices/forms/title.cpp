#include "devices/forms/title.h"

#include "devices/forms/bytelimit.h"
#include "devices/showtitle.h"
#include "platform/runtime/prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

void showNoControllerMessage()
{
    rt::prompter().beep();
    rt::prompter().messageBox(
        QStringLiteral("文件中沒有控制器號可進行通訊﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
}

FrmTitle* FrmTitle::create(QWidget* parent)
{
    const QStringList controllers = controllerItemsInUse();
    if (controllers.isEmpty()) {
        showNoControllerMessage();
        return nullptr;
    }
    return new FrmTitle(controllers, parent);
}

FrmTitle::FrmTitle(const QStringList& controllers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTitle"));
    setWindowTitle(QStringLiteral("設置標題/公司"));
    setModal(true);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_controller = new QComboBox(this);
    m_controller->setObjectName(QStringLiteral("cboController"));
    m_controller->setEditable(false);
    m_controller->addItems(controllers);
    m_controller->setCurrentIndex(0);
    form->addRow(QStringLiteral("選擇控制器號﹕"), m_controller);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("txtTitle"));
    limitToBytes(m_title, kTitleMaxLength);
    form->addRow(QStringLiteral("標題/公司﹕"), m_title);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* set = new QPushButton(QStringLiteral("設置標題(&H)"), this);
    set->setObjectName(QStringLiteral("cmdSetTitle"));
    auto* close = new QPushButton(QStringLiteral("關閉(&C)"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    set->setAutoDefault(false);
    close->setAutoDefault(false);
    buttons->addWidget(set);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_values.open();
    m_title->setText(storedTitle());

    connect(set, &QPushButton::clicked, this, &FrmTitle::setTitle);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmTitle::setTitle()
{
    if (m_title->text().trimmed().isEmpty()) {
        sendTitle({}, m_values.gnBaudRate, m_title->text()); // shows the refusal
        m_title->setFocus();
        return;
    }
    sendTitle(fieldsFromControllerItem(m_controller->currentText()), m_values.gnBaudRate, m_title->text());
}

} // namespace devices
