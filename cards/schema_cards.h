#pragma once

namespace cards {

// Declares the card stock, the card orders with their door lines and the line
// clipboard, as far as registration uses them (other subsystems add their fields).
void declareCardTables();

} // namespace cards
