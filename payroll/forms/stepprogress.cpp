/*
 * Ties a progress window to an object's lifetime: the constructor shows it and hooks up two
 * callbacks, the destructor completes the bar and hides it.
 */
#include "payroll/forms/stepprogress.h"

#include <algorithm>

namespace payroll::forms {

StepProgress::StepProgress(QWidget* parent, const QString& title)
    : form(parent)
{
    form.mjprogressbar1->lblTitle->setText(title);
    form.mjprogressbar1->setRepaintInterval(33);
    form.show();
    steps.reset = [this](int n) {
        m_total = n;
        form.mjprogressbar1->ReSet(n);
    };
    // Reporting every row would cost more than the row.
    steps.update = [this](int done) {
        // A total of 5000 moves the bar at every 50th row; for small totals the max keeps the
        // divisor from being zero.
        if (done % std::max(1, m_total / 100) == 0)
            form.mjprogressbar1->Update(done);
    };
}

StepProgress::~StepProgress()
{
    form.mjprogressbar1->Complete();
    form.hide();
}

} // namespace payroll::forms
