/*
 * Fills the form registry with one factory per screen name and hands the application object its
 * login function. The lambdas run later, when a screen or a login is asked for, so they read the
 * state of that moment. A factory returns the new widget, already initialised where the screen has
 * an Init() called here.
 */
#include "shell/forms/peoplescreens.h"

#include "platform/tormic/mjapplication.h"
#include "shell/forms/chngpswd.h"
#include "shell/forms/customer.h"
#include "shell/forms/department.h"
#include "shell/forms/employee.h"
#include "shell/forms/login.h"
#include "shell/forms/lookupforms.h"

namespace shell {

void registerPeopleScreens()
{
    // The operator's id is read when the factory runs, not at registration, so the screen gets the
    // operator of that moment.
    tormic::registerForm(QStringLiteral("employee"),
        [](QWidget* parent) { return new forms::FrmEmployee(tormic::oApp().GetEmployeeID(), parent); });
    tormic::registerForm(QStringLiteral("customer"), [](QWidget* parent) { return new forms::FrmCustomer(parent); });
    tormic::registerForm(QStringLiteral("chngpswd"),
        [](QWidget* parent) { return new forms::FrmChangePassword(tormic::oApp().GetEmployeeID(), parent); });
    // The return type is spelled out because the lambda returns both a form pointer and nullptr,
    // which type deduction would not accept.
    tormic::registerForm(QStringLiteral("department"), [](QWidget* parent) -> QWidget* {
        auto* f = new forms::FrmDepartment(parent);
        // The caller receives only nullptr after a failed Init(), so the form has to be deleted
        // here.
        if (!f->Init()) {
            delete f;
            return nullptr;
        }
        return f;
    });
    tormic::registerForm(QStringLiteral("xueli"), [](QWidget* parent) -> QWidget* {
        auto* f = new forms::FrmXueli(parent);
        f->Init();
        return f;
    });
    tormic::registerForm(QStringLiteral("zhiwu"), [](QWidget* parent) -> QWidget* {
        auto* f = new forms::FrmZhiwu(parent);
        f->Init();
        return f;
    });
    tormic::registerForm(QStringLiteral("rylb"), [](QWidget* parent) -> QWidget* {
        auto* f = new forms::FrmRylb(parent);
        f->Init();
        return f;
    });
    tormic::MjApplication::setLoginHandler([] {
        QString id, level;
        if (!forms::loginOperator(tormic::oApp().mainWindow(), &id, &level))
            return false;
        tormic::oApp().setOperator(id, level);
        return true;
    });
}

} // namespace shell
