#include "cards/forms/initmima.h"

#include "cards/initmima.h"
#include "platform/runtime/prompter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace cards {

FrmInitmima::FrmInitmima(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInitmima"));
    setWindowTitle(QStringLiteral("設置初始密碼"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));

    auto* label = new QLabel(QStringLiteral("初始密碼﹕"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("txtPassword"));
    m_pin->setEchoMode(QLineEdit::Password); // every character shown as a mask
    m_pin->setMaxLength(6);
    m_pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_pin));
    m_pin->setText(initialPin());

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &FrmInitmima::store);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_pin);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FrmInitmima::store()
{
    if (!storeInitialPin(m_pin->text())) {
        // The stored PIN stays as it was; the dialog stays open for another try.
        rt::alert(QStringLiteral("初始密碼未能保存﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

} // namespace cards
