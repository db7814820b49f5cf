// The personnel import's reading of a file on arbitrary bytes: every line it
// accepts gives a non-empty name without TAB, and every line is accounted for.

#include "shell/import.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const shell::ImportText text = shell::decodeImportText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (text.bad.size() != text.lines.size())
        std::abort();
    for (const QString& line : text.lines) {
        QString name, job;
        if (shell::parseImportLine(line, &name, &job) && (name.isEmpty() || name.contains(u'\t')))
            std::abort();
    }
    return 0;
}
