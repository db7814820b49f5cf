/*
 * Provides the backup and restore dialogs on top of one shared screen. The base class builds the
 * widgets and offers the steps; each derived class connects the two copy buttons to its own
 * handlers. A handler follows a fixed path: take the folder, ask for confirmation, run the copy
 * with the progress callback, then pass the result to finish(). The message box at the bottom is
 * shared by these steps, showing first the warning, then the file being copied, then the outcome.
 */
#include "shell/forms/backupforms.h"

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "shell/forms/peoplewidgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell::forms {

namespace {
const QString kOverwritten = QStringLiteral("該目錄下相同文件將被覆蓋﹗");

QString quoted(const QString& path)
{
    // Used for display in the questions; the copy functions get the folder without quotes.
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}
} // namespace

// Connects just the picker button. The two copy buttons are left for the derived constructors,
// which find them by the object names "cmdBasic" and "cmdRaw", so those names must stay the same
// in both places.
BackupScreenBase::BackupScreenBase(const QString& objectName, const QString& caption, const QString& folderLabel,
                                   const QString& warning, const QString& basicCaption, const QString& rawCaption,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowIcon(QIcon(rt::progPath(QStringLiteral("bitmaps/morden.ico"))));
    setModal(true);
    useTraditionalFont(this);

    auto* label = new QLabel(folderLabel, this);
    label->setObjectName(QStringLiteral("lblFolder"));
    m_folder = new QLineEdit(QDir::toNativeSeparators(defaultBackupFolder()), this);
    m_folder->setObjectName(QStringLiteral("txtFolder"));
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("cmdFolder"));
    pick->setFixedWidth(32);
    m_message = new QLineEdit(warning, this);
    m_message->setObjectName(QStringLiteral("txtMessage"));
    m_message->setReadOnly(true);
    auto* basic = new QPushButton(basicCaption, this);
    basic->setObjectName(QStringLiteral("cmdBasic"));
    auto* raw = new QPushButton(rawCaption, this);
    raw->setObjectName(QStringLiteral("cmdRaw"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_folder, 1);
    row->addWidget(pick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(basic);
    buttons->addWidget(raw);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    resize(480, 140);
    connect(pick, &QPushButton::clicked, this, &BackupScreenBase::pickFolder);
}

void BackupScreenBase::pickFolder()
{
    // Cancelling the picker empties the box.
    m_folder->setText(QDir::toNativeSeparators(rt::prompter().getDir(QStringLiteral("選擇目錄:"), m_folder->text())));
}

QString BackupScreenBase::chosenFolder(const QString& emptyMessage) const
{
    // A box holding nothing but blanks counts as empty. The message is shown here, so callers
    // simply return on an empty result.
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty())
        rt::alert(emptyMessage, rt::MB_ICONEXCLAMATION, QStringLiteral("提示"));
    return folder;
}

bool BackupScreenBase::confirm(const QString& question) const
{
    // No is the default button, so pressing Enter by habit does not overwrite files. Any answer
    // other than Yes counts as a refusal.
    rt::prompter().beep();
    return rt::prompter().messageBox(question, rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2,
                                     QStringLiteral("提示"))
           == rt::ID_YES;
}

CopyProgress BackupScreenBase::progress()
{
    // The callback holds a bare pointer to this screen, so it must not be kept or called after the
    // screen is gone.
    return [this](const QString& file) {
        m_message->setText(QStringLiteral("正在拷貝﹕") + QDir::toNativeSeparators(file));
        // The handler does not return to the event loop until the copy ends, so without this call
        // the file name would not be repainted. User input is held back, which keeps a click from
        // starting a second copy inside the first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void BackupScreenBase::finish(const CopyResult& result, const QString& doneText, const QString& failedText)
{
    // On success the message box alone reports it. On failure the box shows the short text and an
    // alert adds the file and the reason.
    if (result.ok) {
        m_message->setText(doneText);
        return;
    }
    m_message->setText(failedText);
    rt::alert(QStringLiteral("文件拷貝失敗﹕\n") + QDir::toNativeSeparators(result.failedFile) + QStringLiteral("\n")
                  + result.reason,
              rt::MB_ICONSTOP, QStringLiteral("錯誤"));
}

FrmBeifen::FrmBeifen(QWidget* parent)
    : BackupScreenBase(QStringLiteral("frmBeifen"), QStringLiteral("數據備份"), QStringLiteral("數據備份目錄﹕"),
                       QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗"), QStringLiteral("備份系統基本數據"),
                       QStringLiteral("備份打卡原始數據"), parent)
    , m_flags(backupFlagsNow())
{
    // Works because the base constructor has already created the buttons by the time this body
    // runs.
    connect(findChild<QPushButton*>(QStringLiteral("cmdBasic")), &QPushButton::clicked, this,
            &FrmBeifen::backupBasicData);
    connect(findChild<QPushButton*>(QStringLiteral("cmdRaw")), &QPushButton::clicked, this, &FrmBeifen::backupRawData);
}

void FrmBeifen::backupBasicData()
{
    const QString folder = chosenFolder(QStringLiteral("請選擇數據備份目錄﹗"));
    if (folder.isEmpty())
        return;
    if (!confirm(QStringLiteral("系統基本數據將拷貝到") + quoted(folder) + QStringLiteral("\n") + kOverwritten))
        return;
    // The backup runs while the arguments of finish() are being evaluated, so the copy is over
    // before finish() starts.
    finish(backupBasic(folder, m_flags, progress()), QStringLiteral("系統基本數據備份完成﹗"),
           QStringLiteral("系統基本數據備份失敗﹗"));
}

void FrmBeifen::backupRawData()
{
    const QString folder = chosenFolder(QStringLiteral("請選擇數據備份目錄﹗"));
    if (folder.isEmpty())
        return;
    if (!confirm(QStringLiteral("打卡原始數據將拷貝到") + quoted(folder) + QStringLiteral("\n") + kOverwritten))
        return;
    finish(backupRaw(folder, m_flags, progress()), QStringLiteral("打卡原始數據備份完成﹗"),
           QStringLiteral("打卡原始數據備份失敗﹗"));
}

FrmHuifu::FrmHuifu(QWidget* parent)
    : BackupScreenBase(QStringLiteral("frmHuifu"), QStringLiteral("還原數據"), QStringLiteral("數據來源目錄﹕"),
                       QStringLiteral("敬告﹕數據還原之前先做備份﹗"), QStringLiteral("還原系統基本數據"),
                       QStringLiteral("還原考勤原始數據"), parent)
{
    connect(findChild<QPushButton*>(QStringLiteral("cmdBasic")), &QPushButton::clicked, this,
            &FrmHuifu::restoreBasicData);
    connect(findChild<QPushButton*>(QStringLiteral("cmdRaw")), &QPushButton::clicked, this, &FrmHuifu::restoreRawData);
}

void FrmHuifu::restoreBasicData()
{
    const QString folder = chosenFolder(QStringLiteral("請選擇數據來源目錄﹗"));
    if (folder.isEmpty())
        return;
    // A basic restore writes into two program folders, so the question names both. The folder
    // typed in the box is the source here, not the target.
    if (!confirm(QStringLiteral("系統基本數據將還原到\n") + quoted(programDataFolder(DataFolder::Data))
                 + QStringLiteral("\n") + quoted(programDataFolder(DataFolder::Rygztemp)) + QStringLiteral("\n")
                 + kOverwritten))
        return;
    finish(restoreBasic(folder, progress()), QStringLiteral("系統基本數據還原完成﹗"),
           QStringLiteral("系統基本數據還原失敗﹗"));
}

void FrmHuifu::restoreRawData()
{
    const QString folder = chosenFolder(QStringLiteral("請選擇數據來源目錄﹗"));
    if (folder.isEmpty())
        return;
    // Raw data goes back into a single folder. As in the basic restore, no flags are passed,
    // unlike in the backups.
    if (!confirm(QStringLiteral("考勤原始數據將還原到") + quoted(programDataFolder(DataFolder::Raw))
                 + QStringLiteral("\n") + kOverwritten))
        return;
    finish(restoreRaw(folder, progress()), QStringLiteral("考勤原始數據還原完成﹗"),
           QStringLiteral("考勤原始數據還原失敗﹗"));
}

} // namespace shell::forms
