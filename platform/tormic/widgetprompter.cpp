/*
 * Puts the program's questions to the user through Qt dialogs and blocks until each is answered.
 * Messages translate a flag word into icon, buttons and default, then the clicked button back into
 * an answer code. The open and save dialogs share one helper, and the folder dialog shares its
 * proxy model for the size and date columns. The wait window runs its own event loop, ended by
 * input or a timer. Dialogs take the currently active window as parent, and a cancelled file,
 * folder or text request gives an empty string.
 */
#include "platform/tormic/widgetprompter.h"

#include "platform/tormic/mjstyle.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace tormic {

namespace {

QWidget* ownerWindow()
{
    // A modal dialog comes first, so that a new one opened from it belongs to it and not to a
    // window it blocks. The result is null when the program has no active window.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// Ends the wait window's loop on any key press or mouse click anywhere.
class AnyInputFilter : public QObject {
public:
    // The loop is borrowed and must live as long as the filter is installed.
    explicit AnyInputFilter(QEventLoop* loop)
        : m_loop(loop)
    {
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) {
            m_loop->quit();
            // Swallows the event, so the key or click that ends the wait does not also act on the
            // widget it was meant for.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop* m_loop;
};

// The file list's size and date columns, which Qt writes in the machine's own
// language whatever the program's: sizes in whole kilobytes rounded up, as the
// desktop's own file lists give them, and dates as the screens show them.
class ProgramFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Other roles and columns pass through unchanged, as does everything while the source is
        // not a file system model.
        if (role != Qt::DisplayRole || !files || (index.column() != kSize && index.column() != kDate))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDate)
            return programLocale().toString(files->lastModified(source), QStringLiteral("yyyy/MM/dd HH:mm"));
        // Folders show a blank size.
        if (files->isDir(source))
            return QString();
        // Adding 1023 before the division rounds up: 1 and 1024 bytes give 1 KB, 1025 gives 2 KB,
        // and an empty file stays at 0 KB.
        return QString(programLocale().toString((files->size(source) + 1023) / 1024) + QStringLiteral(" KB"));
    }

private:
    // The columns of QFileSystemModel.
    static constexpr int kSize = 1;
    static constexpr int kDate = 3;
};

QString fileDialog(const QString& caption, const QString& start, const QString& filter,
    const rt::FileDialogLabels& labels, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(ownerWindow(), caption, start, filter);
    dialog.setObjectName(QStringLiteral("tormicFileDialog"));
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new ProgramFileColumns(&dialog));
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Choosing an existing file for saving returns its path without a question, so the caller has
    // to deal with overwriting.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A desktop's own dialog would not show the screen's words.
    if (!labels.prompt.isEmpty() || !labels.button.isEmpty())
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!labels.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, labels.prompt);
    if (!labels.button.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, labels.button);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void WidgetPrompter::beep()
{
    QApplication::beep();
}

// The low four bits of type select the button set, the next four the icon, and MB_DEFBUTTON2 is a
// separate flag. The returned code belongs to the button and does not depend on its position.
int WidgetPrompter::messageBox(const QString& text, int type, const QString& title)
{
    QMessageBox box(ownerWindow());
    box.setWindowTitle(title);
    box.setText(text);
    // The four bits are compared as one value, and an unknown one shows no icon.
    const int icon = type & 0xF0;
    switch (icon) {
    case rt::MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case rt::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case rt::MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case rt::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct Btn {
        QString text;
        QMessageBox::ButtonRole role;
        int answer;
    };
    QList<Btn> buttons;
    switch (type & 0x0F) {
    case rt::MB_OKCANCEL:
        buttons = { { QStringLiteral("確定"), QMessageBox::AcceptRole, rt::ID_OK },
            { QStringLiteral("取消"), QMessageBox::RejectRole, rt::ID_CANCEL } };
        break;
    case rt::MB_ABORTRETRYIGNORE:
        buttons = { { QStringLiteral("中止"), QMessageBox::RejectRole, rt::ID_ABORT },
            { QStringLiteral("重試"), QMessageBox::AcceptRole, rt::ID_RETRY },
            { QStringLiteral("忽略"), QMessageBox::AcceptRole, rt::ID_IGNORE } };
        break;
    case rt::MB_YESNOCANCEL:
        buttons = { { QStringLiteral("是"), QMessageBox::YesRole, rt::ID_YES },
            { QStringLiteral("否"), QMessageBox::NoRole, rt::ID_NO },
            { QStringLiteral("取消"), QMessageBox::RejectRole, rt::ID_CANCEL } };
        break;
    case rt::MB_YESNO:
        buttons = { { QStringLiteral("是"), QMessageBox::YesRole, rt::ID_YES },
            { QStringLiteral("否"), QMessageBox::NoRole, rt::ID_NO } };
        break;
    case rt::MB_RETRYCANCEL:
        buttons = { { QStringLiteral("重試"), QMessageBox::AcceptRole, rt::ID_RETRY },
            { QStringLiteral("取消"), QMessageBox::RejectRole, rt::ID_CANCEL } };
        break;
    default:
        buttons = { { QStringLiteral("確定"), QMessageBox::AcceptRole, rt::ID_OK } };
        break;
    }
    // made runs parallel to buttons: the same index gives the widget and its answer, which the
    // default, the escape choice and the final lookup rely on.
    QList<QPushButton*> made;
    for (const Btn& b : buttons)
        made << box.addButton(b.text, b.role);
    // With a single button the flag is ignored, since index 1 would not exist.
    const int def = (type & rt::MB_DEFBUTTON2) && made.size() > 1 ? 1 : 0;
    box.setDefaultButton(made.at(def));
    // Closing the box with Esc or its close button answers Cancel where there is
    // one, else the only button.
    int escape = -1;
    // The last match wins: with Yes, No and Cancel, No sets 1 and Cancel then replaces it with 2,
    // while Yes and No alone leave 1. Abort, Retry and Ignore match nothing and leave -1.
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i).answer == rt::ID_CANCEL || buttons.at(i).answer == rt::ID_NO)
            escape = i;
    }
    if (buttons.size() == 1)
        escape = 0;
    if (escape >= 0)
        box.setEscapeButton(made.at(escape));
    box.exec();
    for (int i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made.at(i))
            return buttons.at(i).answer;
    }
    // Reached when the box closed without one of these buttons being recorded as clicked; without
    // an escape choice the first answer stands in.
    return escape >= 0 ? buttons.at(escape).answer : buttons.first().answer;
}

// Blocks the caller but keeps events running, so timers and repaints go on meanwhile. With seconds
// at 0 or below, only a key or a mouse click ends it.
void WidgetPrompter::waitWindow(const QString& text, double seconds)
{
    QLabel window(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setObjectName(QStringLiteral("tormicWaitWindow"));
    window.setText(text);
    window.setMargin(8);
    window.setFrameStyle(QFrame::Box | QFrame::Plain);
    // The size must be settled before the move, because the position is worked out from the width.
    window.adjustSize();
    if (QWidget* owner = ownerWindow()) {
        const QRect r = owner->frameGeometry();
        // Sits 8 pixels inside the owner's top right corner: a right edge of 999 and a width of
        // 200 give x = 791.
        window.move(r.right() - window.width() - 8, r.top() + 8);
    } else if (QScreen* s = QApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        window.move(r.right() - window.width() - 8, r.top() + 8);
    }
    window.show();
    QEventLoop loop;
    AnyInputFilter filter(&loop);
    // Installed on the application, the filter sees input for all its windows, not just this
    // label, which need not have the focus.
    qApp->installEventFilter(&filter);
    // The loop is the timer's context object, so a wait ended early by a key drops the pending
    // timer along with the loop. 1.5 seconds become 1500 ms.
    if (seconds > 0)
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    // Taken off before the filter and its loop go out of scope.
    qApp->removeEventFilter(&filter);
}

QString WidgetPrompter::getFile(
    const QString& caption, const QString& filter, const QString& folder, const rt::FileDialogLabels& labels)
{
    return fileDialog(caption, folder, filter, labels, QFileDialog::AcceptOpen);
}

QString WidgetPrompter::putFile(
    const QString& caption, const QString& fileName, const QString& filter, const rt::FileDialogLabels& labels)
{
    return fileDialog(caption, fileName, filter, labels, QFileDialog::AcceptSave);
}

QString WidgetPrompter::getDir(const QString& caption, const QString& folder)
{
    QFileDialog dialog(ownerWindow(), caption, folder);
    dialog.setObjectName(QStringLiteral("tormicFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    // Takes effect only together with the Directory mode set above.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ProgramFileColumns(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString WidgetPrompter::inputBox(
    const QString& prompt, const QString& title, const QString& value, bool* ok, bool masked)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(
        ownerWindow(), title, prompt, masked ? QLineEdit::Password : QLineEdit::Normal, value, &accepted);
    // ok may be null. It is the way to tell a cancelled box from an accepted empty text, as both
    // return an empty string.
    if (ok)
        *ok = accepted;
    return accepted ? text : QString();
}

} // namespace tormic
