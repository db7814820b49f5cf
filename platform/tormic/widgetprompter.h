#pragma once

#include "platform/runtime/prompter.h"

namespace tormic {

// The prompter the running program uses: real message boxes with the MB_* icons
// and buttons, file and folder dialogs, input boxes, and a small transient status
// window for waitWindow. The application object installs it; tests install a
// scripted prompter instead, so no screen ever opens these dialogs directly.
class WidgetPrompter : public rt::Prompter {
public:
    void beep() override;
    int messageBox(const QString& text, int type, const QString& title) override;
    void waitWindow(const QString& text, double seconds) override;
    QString getFile(const QString& caption, const QString& filter, const QString& folder,
        const rt::FileDialogLabels& labels = {}) override;
    QString putFile(const QString& caption, const QString& fileName, const QString& filter,
        const rt::FileDialogLabels& labels = {}) override;
    QString getDir(const QString& caption, const QString& folder) override;
    QString inputBox(
        const QString& prompt, const QString& title, const QString& value, bool* ok, bool masked = false) override;
};

} // namespace tormic
