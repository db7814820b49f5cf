#pragma once

#include <QString>

class QWidget;

namespace cards {

// Holds the quick toolbar's card-issue button off while a card screen is open;
// on release (or when it ends) the button is set as the logged-in operator's
// level grants it.
class CardIssueHold {
public:
    CardIssueHold();
    ~CardIssueHold();
    CardIssueHold(const CardIssueHold&) = delete;
    CardIssueHold& operator=(const CardIssueHold&) = delete;
    void release();

private:
    bool m_held = false;
};

// True when the logged-in operator's level grants the card-issue button.
bool levelGrantsCardIssue();
// Puts the screen's caption into the main window's status line.
void showCaptionInStatusBar(const QWidget* screen);

} // namespace cards
