#include "shell/schema_people.h"

namespace shell {

// The shell's tables, views and screens.
void registerSubsystem()
{
    declarePeopleTables();
}

} // namespace shell
