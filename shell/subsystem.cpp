#include "shell/forms/peoplescreens.h"
#include "shell/schema_people.h"

namespace shell {

// The shell's tables, views and screens.
void registerSubsystem()
{
    declarePeopleTables();
    registerPeopleScreens();
}

} // namespace shell
