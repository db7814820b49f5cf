#include "devices/forms/deviceforms.h"
#include "devices/paramtables.h"

namespace devices {

// The tables, views and screens of the controller and door configuration.
void registerSubsystem()
{
    declareParameterTables();
    registerExchangeForms();
}

} // namespace devices
