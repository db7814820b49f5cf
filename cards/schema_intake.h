#pragma once

namespace cards {

// Declares the tables of card intake, time zones and the card-list collection
// (`timezone`, `cardinfo`) and the fields these screens use of `card` and
// `order_line_items`.
void declareIntakeTables();

} // namespace cards
