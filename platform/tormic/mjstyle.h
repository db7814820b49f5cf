#pragma once

// The program's look: the traditional-character font for every screen and a
// style that leaves menu items room for their mixed Chinese and Latin prompts
// (whose measured width can fall short of the drawn one, which would elide them).
// Call once after the QApplication exists.

namespace tormic {

void installApplicationLook();

} // namespace tormic
