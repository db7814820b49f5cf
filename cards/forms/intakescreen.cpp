/*
 * Keeps the quick toolbar's card-issue button disabled while a CardIssueHold lives, and puts a
 * screen's caption into the main window's status bar. The constructor disables the button;
 * release() or the destructor sets it again from the operator's level.
 */
#include "cards/forms/intakescreen.h"

#include "platform/tormic/mjapplication.h"
#include "shell/menudef.h"

#include <QMainWindow>
#include <QStatusBar>

namespace cards {

namespace {
const QString kCardIssueButton = QStringLiteral("cmdSendCard");
}

bool levelGrantsCardIssue()
{
    const auto granted = shell::quickButtonsForLevel(tormic::oApp().getuserlevel());
    return granted && (*granted)[3];
}

CardIssueHold::CardIssueHold()
{
    // Without a toolbar nothing is held, and release() then leaves the button alone.
    if (tormic::MjQuickToolBar* quick = tormic::oApp().oQuickToolBar()) {
        quick->setButtonEnabled(kCardIssueButton, false);
        m_held = true;
    }
}

CardIssueHold::~CardIssueHold()
{
    release();
}

void CardIssueHold::release()
{
    if (!m_held)
        return;
    // Cleared first, so the destructor does nothing after an explicit release().
    m_held = false;
    if (tormic::MjQuickToolBar* quick = tormic::oApp().oQuickToolBar())
        quick->setButtonEnabled(kCardIssueButton, levelGrantsCardIssue());
}

void showCaptionInStatusBar(const QWidget* screen)
{
    if (QMainWindow* main = tormic::oApp().mainWindow())
        main->statusBar()->showMessage(screen->windowTitle());
}

} // namespace cards
