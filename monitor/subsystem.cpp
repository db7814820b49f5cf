/*
 * Declares the monitoring tables, then ties each form name to a function that builds that form.
 */
#include "monitor/forms/daochu.h"
#include "monitor/forms/guiderawdata.h"
#include "monitor/forms/online.h"
#include "monitor/forms/rawdata.h"
#include "monitor/forms/tvctrl32.h"
#include "monitor/forms/txsh.h"
#include "monitor/tables.h"
#include "platform/tormic/mjapplication.h"

namespace monitor {

// The tables and screens of monitoring and record collection.
void registerSubsystem()
{
    declareMonitorTables();
    // The lambda builds the form only when it is called, so registering it creates no widget.
    tormic::registerForm(QStringLiteral("rawdata"), [](QWidget* parent) { return new FrmRawdata(parent); });
    // This form, `online` and `tvctrl32` are built through their class's create(), the others
    // directly with new.
    tormic::registerForm(
        QStringLiteral("guiderawdata"), [](QWidget* parent) { return FrmGuiderawdata::create(parent); });
    tormic::registerForm(QStringLiteral("daochu"), [](QWidget* parent) { return new FrmDaochu(parent); });
    tormic::registerForm(QStringLiteral("online"), [](QWidget* parent) { return FrmOnline::create(parent); });
    tormic::registerForm(QStringLiteral("tvctrl32"), [](QWidget* parent) { return FrmTvctrl32::create(parent); });
    tormic::registerForm(QStringLiteral("txsh"), [](QWidget* parent) { return new FrmTxsh(parent); });
}

} // namespace monitor
