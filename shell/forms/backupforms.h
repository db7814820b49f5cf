#pragma once

#include "shell/backup.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shell::forms {

// What the backup and restore screens share: the folder box with its picker,
// the read-only message box and two copy buttons.
class BackupScreenBase : public QDialog {
    Q_OBJECT
protected:
    BackupScreenBase(const QString& objectName, const QString& caption, const QString& folderLabel,
                     const QString& warning, const QString& basicCaption, const QString& rawCaption, QWidget* parent);
    // The folder box's text without surrounding blanks, used as typed; empty
    // (after the message `emptyMessage`) when there is none.
    QString chosenFolder(const QString& emptyMessage) const;
    // Asks Yes/No with No as the default.
    bool confirm(const QString& question) const;
    // Shows the completion text, or reports the file a copy failed on.
    void finish(const CopyResult& result, const QString& doneText, const QString& failedText);
    CopyProgress progress();

    QLineEdit* m_folder;
    QLineEdit* m_message;

private:
    void pickFolder();
};

// `beifen`: copies the data folders into a backup folder.
class FrmBeifen : public BackupScreenBase {
    Q_OBJECT
public:
    explicit FrmBeifen(QWidget* parent = nullptr);
    const BackupFlags& flags() const { return m_flags; }

private:
    void backupBasicData();
    void backupRawData();
    BackupFlags m_flags;
};

// `huifu`: copies a backup folder's data folders back.
class FrmHuifu : public BackupScreenBase {
    Q_OBJECT
public:
    explicit FrmHuifu(QWidget* parent = nullptr);

private:
    void restoreBasicData();
    void restoreRawData();
};

} // namespace shell::forms
