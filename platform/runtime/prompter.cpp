/*
 * Gives the rest of the program one place to ask the operator something. prompter() returns the
 * installed object, or a silent one that writes messages to stderr and answers at once, so code
 * that asks never waits when no screen is set up.
 */
#include "platform/runtime/prompter.h"

#include <cstdio>

namespace rt {

namespace {

class SilentPrompter : public Prompter {
public:
    void beep() override {}
    int messageBox(const QString& text, int type, const QString& title) override
    {
        std::fprintf(stderr, "[%s] %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        // The low four bits choose the button set; the default button is a separate flag. MB_YESNO
        // with MB_DEFBUTTON2 thus answers ID_NO, and without it ID_YES.
        const int buttons = type & 0x0F;
        const bool second = type & MB_DEFBUTTON2;
        switch (buttons) {
        case MB_OKCANCEL: return second ? ID_CANCEL : ID_OK;
        case MB_YESNO:
        case MB_YESNOCANCEL: return second ? ID_NO : ID_YES;
        case MB_RETRYCANCEL: return second ? ID_CANCEL : ID_RETRY;
        case MB_ABORTRETRYIGNORE: return ID_ABORT;
        default: return ID_OK;
        }
    }
    void waitWindow(const QString& text, double) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    QString getFile(const QString&, const QString&, const QString&, const FileDialogLabels&) override
    {
        return QString();
    }
    QString putFile(const QString&, const QString&, const QString&, const FileDialogLabels&) override
    {
        return QString();
    }
    QString getDir(const QString&, const QString&) override { return QString(); }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok, bool) override
    {
        // Reported as cancelled, which tells it apart from an empty text that was confirmed.
        if (ok)
            *ok = false;
        return QString();
    }
};

Prompter* g_prompter = nullptr;

} // namespace

Prompter& prompter()
{
    static SilentPrompter silent;
    return g_prompter ? *g_prompter : silent;
}

void setPrompter(Prompter* p)
{
    // Only the pointer is kept, so the object must outlive its use here; null brings the silent
    // one back.
    g_prompter = p;
}

int alert(const QString& text, int type, const QString& title)
{
    prompter().beep();
    return prompter().messageBox(text, type, title);
}

} // namespace rt
