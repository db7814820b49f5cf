/*
 * Builds the modal about box and starts the system information program from it. The constructor
 * lays out logo, texts and buttons, and keeps the program's path in m_program; that path decides
 * both whether the button is enabled and what startSysInfo() runs.
 */
#include "shell/forms/aboutbox.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

FrmAboutbox::FrmAboutbox(QWidget* parent, const QString& sysInfoProgram)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_program(sysInfoProgram)
{
    setObjectName(QStringLiteral("frmAboutbox"));
    setWindowTitle(QStringLiteral("About ") + programName());
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setFixedSize(96, 96);
    logo->setScaledContents(true);
    // A missing or unreadable bitmap gives a null pixmap. The label then stays blank, and its
    // fixed 96 by 96 size keeps the layout unchanged.
    const QPixmap picture(rt::resolveNoCase(rt::programFolder(), QStringLiteral("bitmaps/men2.bmp")));
    if (!picture.isNull())
        logo->setPixmap(picture);
    layout->addWidget(logo, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("產品名稱﹕") + programName() + QStringLiteral(" v9.0"), this);
    name->setObjectName(QStringLiteral("lblAppName"));
    auto* version = new QLabel(QStringLiteral("版本日期﹕") + versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addStretch();
    layout->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* info = new QPushButton(QStringLiteral("系統資訊"), this);
    info->setObjectName(QStringLiteral("cmdSysInfo"));
    // An empty path means that no information program was found, so there is nothing to start.
    info->setEnabled(!m_program.isEmpty());
    buttons->addWidget(ok);
    buttons->addWidget(info);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(info, &QPushButton::clicked, this, &FrmAboutbox::startSysInfo);
    ok->setFocus();
}

void FrmAboutbox::startSysInfo()
{
    if (m_program.isEmpty())
        return;
    // The program runs detached, so it survives the closing of this one and its exit code is not
    // seen here. The alert covers just a failure to start.
    if (!QProcess::startDetached(m_program, {}))
        rt::alert(QStringLiteral("無法啟動程序 %1。").arg(m_program), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
}

} // namespace shell
