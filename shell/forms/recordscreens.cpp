/*
 * Adds four screen factories to the form registry. Each creates its form under the parent it is
 * given, at the time it is called.
 */
#include "shell/forms/recordscreens.h"

#include "platform/tormic/mjapplication.h"
#include "shell/forms/backupforms.h"
#include "shell/forms/importcust.h"
#include "shell/forms/ygjc.h"

namespace shell::forms {

void registerRecordScreens()
{
    tormic::registerForm(QStringLiteral("importcust"), [](QWidget* parent) { return new FrmImportcust(parent); });
    tormic::registerForm(QStringLiteral("ygjc"), [](QWidget* parent) -> QWidget* {
        auto* form = new FrmYgjc(parent);
        // The caller gets no pointer after a failed Init(), so the form is deleted here.
        if (!form->Init()) {
            delete form;
            return nullptr;
        }
        return form;
    });
    tormic::registerForm(QStringLiteral("beifen"), [](QWidget* parent) { return new FrmBeifen(parent); });
    tormic::registerForm(QStringLiteral("huifu"), [](QWidget* parent) { return new FrmHuifu(parent); });
}

} // namespace shell::forms
