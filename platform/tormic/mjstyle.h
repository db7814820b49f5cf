#pragma once

// The program's look: the traditional-character font for every screen, a style
// that leaves menu items room for their mixed Chinese and Latin prompts (whose
// measured width can fall short of the drawn one, which would elide them) and
// makes every drop-down list as wide as its longest entry, and Qt's own dialogs,
// buttons and calendars in traditional Chinese.
// Call once after the QApplication exists.

#include <QCursor>
#include <QLocale>
#include <QString>

namespace tormic {

void installApplicationLook();

// The program's language, traditional Chinese (Taiwan): the default locale
// once the look is installed.
QLocale programLocale();

// Loads Qt's zh_TW translations for its standard dialogs and buttons, with the
// program's own for the few texts Qt's catalogue lacks; false when Qt's are not
// installed (Qt's own texts then stay in English, the program's own still apply).
bool installQtTranslations();

// The cursor of a cursor or picture file, with the hot spot a cursor file
// records (a picture's is its centre); `fallback` when the file does not read.
QCursor cursorFromFile(const QString& path, const QCursor& fallback = QCursor());

} // namespace tormic
