#pragma once

// The "其它" pad: up to 18 report previews (bars 1-18) and 8 outside programs
// (bars 20-27) set up by hand in the [Report] section of MENJIN.INI, with bar 19
// a separator. Plain logic: what the bars are and what choosing one runs.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace shell {

struct ExtraBar {
    int number = 0; // 1-18 reports, 19 the separator, 20-27 programs
    QString prompt;
    bool enabled = false;
    bool separator() const { return number == 19; }
};

// The pad's bars and the public variables reportfile1..18 and exefile1..8: the
// trimmed file of a bar that exists, logical false for an absent bar.
struct ExtraMenu {
    QList<ExtraBar> bars;
    QVariant reportfile[19];
    QVariant exefile[9];
};

// definbar: reads the [Report] keys (read size 87 each); the separator always exists.
ExtraMenu definbar();

// A command line split into the program and its arguments (double quotes group
// words; no shell is involved). A relative program path is taken from the
// program's folder when a file is there; a bare name is left to the PATH.
struct Launch {
    QString program;
    QStringList arguments;
    bool empty() const { return program.isEmpty(); }
};
Launch commandLine(const QString& line);

// The report layout of a bar: an absolute path as it stands, a relative one under
// the program's folder, else a bare name through the search path (REPORTS among it).
// Empty when no such file exists.
QString reportLayoutPath(const QString& path);

} // namespace shell

#include <functional>

namespace shell {

// The report preview window, put in place by the report layer; without one a
// chosen report bar says that the preview is not built yet.
void setReportPreview(const std::function<void(const QString& layoutPath)>& preview);
const std::function<void(const QString& layoutPath)>& reportPreview();

} // namespace shell
