#pragma once

// Opening a written file in the desktop's spreadsheet program, the one the
// desktop associates with the file (QDesktopServices). Tests put their own
// opener in its place, so that nothing is started.
//
//   if (!spreadsheet::openInSpreadsheet(path)) ...  // the desktop refused

#include <QString>
#include <functional>

namespace spreadsheet {

// Asks the desktop to open the file in its program; false when it refused.
bool openInSpreadsheet(const QString& path);

// Replaces how files are opened (an empty function brings the desktop's back).
using Opener = std::function<bool(const QString& path)>;
void setOpener(const Opener& opener);

} // namespace spreadsheet
