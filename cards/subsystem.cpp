#include "cards/schema_cards.h"
#include "platform/tormic/mjapplication.h"

namespace cards {

// The tables, views and screens of card issue and registration.
void registerSubsystem()
{
    declareCardTables();
}

} // namespace cards
