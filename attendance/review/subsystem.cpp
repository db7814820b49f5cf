#include "attendance/review/autoreview.h"
#include "attendance/review/forms/verification.h"
#include "attendance/review/forms/yuechuli.h"
#include "platform/tormic/mjapplication.h"

namespace attendance::review {

// The views and screens of the attendance review and the month-end archive.
void registerSubsystem()
{
    declareReviewViews();
    // The review screen opens only when it can hold the roster for itself.
    tormic::registerForm(QStringLiteral("verification"), [](QWidget* parent) -> QWidget* {
        auto* form = new forms::FrmVerification(parent);
        if (!form->Init()) {
            delete form;
            return nullptr;
        }
        return form;
    });
    tormic::registerForm(QStringLiteral("yuechuli"), [](QWidget* parent) { return new forms::FrmYuechuli(parent); });
}

} // namespace attendance::review
