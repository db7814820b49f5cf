#include "devices/paramtables.h"

namespace devices {

// The tables, views and screens of the controller and door configuration.
void registerSubsystem()
{
    declareParameterTables();
}

} // namespace devices
