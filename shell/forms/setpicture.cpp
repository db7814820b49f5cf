/*
 * Lets the user choose a background picture, applies it at once and keeps its path in the ini
 * configuration. The box starts with the stored path and browse() only changes its text. apply()
 * checks the path, hands the picture to the application object and writes the entry last, so a
 * picture that was refused never reaches the configuration. At the next start
 * showStoredBackPicture() reads the same entry back and applies it.
 */
#include "shell/forms/setpicture.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shell {

namespace {

// The dialog and the start-up reader share this section and key; if they differed, a stored
// picture would not be found again.
const QString kDefaults = QStringLiteral("Defaults");
const QString kBackPicture = QStringLiteral("BackPicture");
// The configuration's readers of the path keep at most this many bytes.
constexpr int kPathBytes = 79;

// Why the configuration could not give the path back as it is, or empty when it can.
QString unkeptPath(const QString& path)
{
    // A character the code page lacks does not survive encoding and decoding, so the comparison
    // fails; the stored path would otherwise name a different file.
    const QByteArray bytes = rt::encode(path);
    if (rt::decode(bytes) != path)
        return QStringLiteral("圖片路徑含有無法保存的字元﹗");
    // The limit counts encoded bytes, not characters. In Big5 a Chinese character takes two bytes,
    // so 40 of them make 80 bytes and are refused, while a path of exactly 79 bytes passes.
    if (bytes.size() > kPathBytes)
        return QStringLiteral("圖片路徑超過%1個字節﹐無法保存﹗").arg(kPathBytes);
    return QString();
}

} // namespace

FrmSetpicture::FrmSetpicture(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSetpicture"));
    setWindowTitle(QStringLiteral("設置背景圖片"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("來源于﹕"), this), 0, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtPicture"));
    m_path->setMinimumWidth(320);
    grid->addWidget(m_path, 0, 1);
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("cmdBrowse"));
    grid->addWidget(browseButton, 0, 2);
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 3);
    connect(browseButton, &QPushButton::clicked, this, &FrmSetpicture::browse);
    // OK goes through apply() rather than straight to accept(), so a refused path keeps the dialog
    // open with the typed text.
    connect(ok, &QPushButton::clicked, this, &FrmSetpicture::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (rt::iniHas(kDefaults, kBackPicture))
        m_path->setText(rt::iniText80(kDefaults, kBackPicture));
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void FrmSetpicture::browse()
{
    // The chosen path replaces the box's text; cancelling empties it.
    m_path->setText(rt::prompter().getFile(
        QStringLiteral("選擇圖片"), QStringLiteral("圖片文件 (*.bmp *.jpg *.jpeg *.png *.gif)"), rt::programFolder()));
}

void FrmSetpicture::apply()
{
    const QString path = m_path->text().trimmed();
    tormic::MjApplication& app = tormic::oApp();
    if (!rt::iniCheck(path))
        return;
    // An empty box is a valid choice that removes the picture. It skips the file checks but still
    // reaches the write below, and showStoredBackPicture() does nothing for an empty path.
    if (path.isEmpty()) {
        app.setBackPicture(QString());
    } else if (!QFileInfo(path).isFile()) {
        rt::alert(QStringLiteral("圖片文件不存在﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    } else if (const QString why = unkeptPath(path); !why.isEmpty()) {
        // Stored, it would come back cut or changed at the next start.
        rt::alert(why, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    } else if (!app.setBackPicture(path)) {
        rt::alert(QStringLiteral("圖片文件無法讀取﹗"), rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    // The picture is already set at this point; a failed write keeps the dialog open so that OK
    // can be tried again.
    if (!rt::iniWrite(kDefaults, kBackPicture, path)) {
        rt::alert(QStringLiteral("無法寫入 %1。").arg(rt::iniPath()), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        return;
    }
    accept();
}

// A path that is empty or no longer names a file is passed over without a message, so a moved
// picture does not interrupt the start.
void showStoredBackPicture()
{
    const QString path = rt::iniText80(kDefaults, kBackPicture);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        tormic::oApp().setBackPicture(path);
}

} // namespace shell
