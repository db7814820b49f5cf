#include "platform/tormic/mjapplication.h"

namespace payroll {

// The tables and screens of the summary, the payroll and the reports.
void registerSubsystem()
{
}

} // namespace payroll
