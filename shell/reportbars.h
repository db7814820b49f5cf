#pragma once

#include <QString>

namespace shell {

// Previews an installation's own report layout (an extra-menu report bar): the
// layout file at `layoutPath` with the rows of its own query, run on a read-only
// connection so that a layout can never change the data. False with the reason
// when the file is no layout, names no query, or its query fails.
bool previewLayoutFile(const QString& layoutPath, QString* error = nullptr);

// Installs previewLayoutFile as the extra menu's report preview, with its
// failures shown to the operator.
void installReportBars();

} // namespace shell
