#pragma once

#include "attendance/rules/roster.h"
#include "platform/tormic/mjprogress.h"

namespace payroll::forms {

// The progress window of one long step of a screen, shown for the step's
// length: it counts a hundredth of the way at a time and redraws at most
// about 30 times a second, so that showing the work costs little beside it.
struct StepProgress {
    StepProgress(QWidget* parent, const QString& title);
    // Shows the end, then closes.
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    tormic::MjProgressForm form;
    // What the step reports to.
    attendance::rules::Progress steps;

private:
    int m_total = 0;
};

} // namespace payroll::forms
