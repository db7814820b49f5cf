// Every picture, icon and cursor the program's sources load from its bitmaps
// folder is in the built program folder, and reads as a picture.

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QDir>
#include <QSet>
#include <QTest>

namespace {

const QStringList kSourceFolders { QStringLiteral("platform"), QStringLiteral("shell"), QStringLiteral("devices"),
    QStringLiteral("cardreader"), QStringLiteral("cards"), QStringLiteral("monitor"), QStringLiteral("attendance"),
    QStringLiteral("payroll") };

// The file names the sources load from bitmaps/: literals "bitmaps/<name>", and
// bare picture names in sources that build their paths under bitmaps/. A name
// with a %1 stands for its ten digits (mybmp%1.bmp: mybmp0.bmp ... mybmp9.bmp).
void namesTheSourcesLoad(QStringList* where)
{
    static const QRegularExpression literal(
        QStringLiteral("\"([^\"\\n]*\\.(?:bmp|ico|cur|jpg|jpeg|png|gif))\""), QRegularExpression::CaseInsensitiveOption);
    const QString root = qEnvironmentVariable("VARNEL_SOURCE_DIR");
    for (const QString& folder : kSourceFolders) {
        QDirIterator it(root + QLatin1Char('/') + folder, { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            if (!text.contains(QLatin1String("bitmaps")))
                continue;
            // The live monitor's digit pictures are named by their digit: "mybmp" + d + ".bmp".
            if (text.contains(QLatin1String("\"mybmp\"")))
                for (int d = 0; d <= 9; ++d)
                    *where << QStringLiteral("mybmp%1.bmp (").arg(d) + file.fileName().mid(root.size() + 1) + QLatin1Char(')');
            auto found = literal.globalMatch(text);
            while (found.hasNext()) {
                QString name = found.next().captured(1);
                if (name.startsWith(QLatin1String("bitmaps/"), Qt::CaseInsensitive))
                    name = name.mid(8);
                else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
                    continue; // a picture of another folder
                if (name.startsWith(QLatin1Char('.')))
                    continue; // an extension alone
                const QStringList expanded = name.contains(QLatin1String("%1"))
                    ? [&] {
                          QStringList digits;
                          for (int d = 0; d <= 9; ++d)
                              digits << QString(name).replace(QLatin1String("%1"), QString::number(d));
                          return digits;
                      }()
                    : QStringList { name };
                for (const QString& n : expanded)
                    *where << n + QStringLiteral(" (") + file.fileName().mid(root.size() + 1) + QLatin1Char(')');
            }
        }
    }
}

} // namespace

class TestBitmaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyLoadedPictureIsInstalled();
};

void TestBitmaps::everyLoadedPictureIsInstalled()
{
    QStringList where; // "<name> (<source>)"
    namesTheSourcesLoad(&where);
    QSet<QString> names;
    for (const QString& w : std::as_const(where))
        names.insert(w.section(QLatin1Char(' '), 0, 0).toLower());
    // Pictures the screens of this tree are known to load.
    for (const char* known : { "splash.jpg", "men2.bmp", "locate.bmp", "add.bmp", "dragmove.cur", "morden.ico" })
        QVERIFY2(names.contains(QString::fromLatin1(known)), known);
    const QDir installed(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/bitmaps"));
    QSet<QString> present;
    for (const QString& f : installed.entryList(QDir::Files))
        present.insert(f.toLower());
    QStringList missing;
    for (const QString& n : std::as_const(where))
        if (!present.contains(n.section(QLatin1Char(' '), 0, 0).toLower()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the program's bitmaps: ") + missing.join(QStringLiteral(", "))));
    for (const QString& f : installed.entryList(QDir::Files)) {
        QImageReader reader(installed.filePath(f));
        QVERIFY2(!reader.read().isNull(), qPrintable(f + QStringLiteral(": ") + reader.errorString()));
    }
}

QTEST_GUILESS_MAIN(TestBitmaps)
#include "tst_bitmaps.moc"
