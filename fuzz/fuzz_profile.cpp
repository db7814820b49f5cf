// The configuration reader and writer on arbitrary files and values: a read
// never runs past its buffer, and a write changes its own key only; no value,
// whatever it holds, adds or changes another key or section.

#include "platform/runtime/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

const char* const kKeys[][2] = {
    { "Defaults", "BaudRate" }, { "Defaults", "CommMiMa" },   { "TongYong", "KaoQinJiTitle" },
    { "Report", "CustomEXE1" }, { "Report", "EXEFile1" },     { "checking-in", "KaoQinRiQi" },
    { "Report", "ReportName3" }, { "Defaults", "BackPicture" },
};

QStringList readAll(const QString& path)
{
    QStringList values;
    for (const auto& k : kKeys) {
        const QString section = QString::fromLatin1(k[0]);
        const QString key = QString::fromLatin1(k[1]);
        values << rt::iniText(section, key, 87, path) + QLatin1Char('|') + rt::iniText80(section, key, path)
                + QLatin1Char('|') + QString::number(rt::iniNumber(section, key, 6, path));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MENJIN.INI"));
    // The input: the file, then after the first 0xFF byte the value to write.
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = all.indexOf('\xFF');
    const QByteArray fileBytes = cut < 0 ? all : all.left(cut);
    const QString value = cut < 0 ? QString() : QString::fromUtf8(all.mid(cut + 1));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(fileBytes);
    }
    QByteArray small(3, ' ');
    rt::getPrivStr(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QString(), small, 3, path);
    const QStringList before = readAll(path);
    // Written under a key of its own, the value must leave every other key as it was.
    const bool written = rt::writePrivStr(QStringLiteral("TongYong"), QStringLiteral("FuzzTitle"), value, path);
    if (written && !rt::iniAcceptable(value))
        std::abort();
    if (readAll(path) != before)
        std::abort();
    return 0;
}
