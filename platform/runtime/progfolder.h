#pragma once

#include <QString>
#include <QStringList>

namespace rt {

// The program's folder: the folder of the executable, or the one a test sets.
// Every path of the system is built from it.
QString programFolder();
void setProgramFolder(const QString& folder);

// Joins a folder and a relative path with exactly one separator between them.
QString joinPath(const QString& folder, const QString& relative);

// A path under the program's folder ("data/menjin.db", "MENJIN.INI").
QString progPath(const QString& relative = QString());

// Finds an existing file or folder whose name matches `relative` without regard
// to case, one path component at a time, under `base`. Gives the path with the
// stored spelling, or the plain join when nothing matches.
QString resolveNoCase(const QString& base, const QString& relative);

// The folders searched for a file named without a folder, in order.
QStringList searchPath();
// Looks a bare file name up in the search path (case-insensitive); empty when absent.
QString findInSearchPath(const QString& fileName);

// The start-up's choice of program folder from the running program's full path:
// everything up to and including the last separator.
QString folderOfProgram(const QString& programPath);

} // namespace rt
