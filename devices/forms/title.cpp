/*
 * Sends a display title to one chosen controller. The constructor is private, so a screen comes
 * from create(), which looks up the controllers first and builds nothing when there are none. The
 * constructor adds its row and buttons below the controls of the base class, then opens the
 * communication values and loads the stored title. setTitle() reads the box and the chosen
 * controller at each press.
 */
#include "devices/forms/title.h"

#include "devices/forms/bytelimit.h"
#include "devices/showtitle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

FrmTitle* FrmTitle::create(QWidget* parent)
{
    const QStringList controllers = controllersInUseOrTell();
    return controllers.isEmpty() ? nullptr : new FrmTitle(controllers, parent);
}

FrmTitle::FrmTitle(const QStringList& controllers, QWidget* parent)
    : ControllerDialog(QStringLiteral("frmTitle"), QStringLiteral("設置標題/公司"), controllers, parent)
{
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("txtTitle"));
    // The limit counts bytes and not characters, so fewer Chinese characters than Latin letters
    // fit.
    limitToBytes(m_title, kTitleMaxLength);
    m_form->addRow(QStringLiteral("標題/公司﹕"), m_title);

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
    m_layout->addLayout(buttons);

    m_values.open();
    m_title->setText(storedTitle());

    connect(set, &QPushButton::clicked, this, &FrmTitle::setTitle);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmTitle::setTitle()
{
    // Trimming is for this test only: a title of blanks is refused, while " A " goes out with its
    // blanks.
    if (m_title->text().trimmed().isEmpty()) {
        sendTitle({}, m_values.gnBaudRate, m_title->text()); // shows the refusal
        m_title->setFocus();
        return;
    }
    sendTitle(chosenController(), m_values.gnBaudRate, m_title->text());
}

} // namespace devices
