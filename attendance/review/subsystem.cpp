#include "platform/tormic/mjapplication.h"

namespace attendance::review {

// The views and screens of the attendance review and the month-end archive.
void registerSubsystem()
{
}

} // namespace attendance::review
