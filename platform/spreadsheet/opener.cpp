/*
 * Hands a path to the opener installed for the process, or, when that is empty, to the desktop as
 * a local file URL.
 */
#include "platform/spreadsheet/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace spreadsheet {

namespace {

Opener& installed()
{
    static Opener opener;
    return opener;
}

} // namespace

bool openInSpreadsheet(const QString& path)
{
    if (installed())
        return installed()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(const Opener& opener)
{
    installed() = opener;
}

} // namespace spreadsheet
