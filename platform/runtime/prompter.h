#pragma once

#include <QString>
#include <QStringList>

namespace rt {

// Message box types and answers, numbered as the screens give them:
// buttons + icon, e.g. MB_YESNO + MB_ICONQUESTION.
enum MessageType : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ABORTRETRYIGNORE = 2,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
};
enum MessageAnswer : int {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_ABORT = 3,
    ID_RETRY = 4,
    ID_IGNORE = 5,
    ID_YES = 6,
    ID_NO = 7,
};

// The words a screen gives its file dialog: the file-name prompt and the
// confirming button; empty ones keep the dialog's own.
struct FileDialogLabels {
    QString prompt;
    QString button;
};

// The one place through which every beep, message, question, file or folder
// dialog, input box and transient status text reaches the operator. Screens and
// logic call it; the class library puts a widget implementation in place, and
// tests a scripted one.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void beep() = 0;
    // A message box; the answer is one of MessageAnswer.
    virtual int messageBox(const QString& text, int type, const QString& title) = 0;
    // A transient status text shown for at most `seconds` (0 = until a key or click).
    virtual void waitWindow(const QString& text, double seconds) = 0;
    // A file to open; empty when cancelled. `filter` as "文本文件 (*.txt)".
    virtual QString getFile(const QString& caption, const QString& filter, const QString& folder,
                            const FileDialogLabels& labels = {}) = 0;
    // A file name to save under; empty when cancelled. An existing file is not
    // asked about here: the screen that writes decides.
    virtual QString putFile(const QString& caption, const QString& fileName, const QString& filter,
                            const FileDialogLabels& labels = {}) = 0;
    // A folder; empty when cancelled.
    virtual QString getDir(const QString& caption, const QString& folder) = 0;
    // A line of text; `ok` false when cancelled. `masked` hides what is typed.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& value, bool* ok,
                             bool masked = false) = 0;
};

// The prompter in use. Without one installed, a silent prompter answers every
// question with its default button and writes the texts to standard error.
Prompter& prompter();
void setPrompter(Prompter* p); // not owned; nullptr restores the silent one

// Shorthands: a beep and then a message box.
int alert(const QString& text, int type, const QString& title);

} // namespace rt
