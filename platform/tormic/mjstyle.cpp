#include "platform/tormic/mjstyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

namespace tormic {

namespace {

class MjStyle : public QProxyStyle {
public:
    QSize sizeFromContents(
        ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem && option)
            s.rwidth() += option->fontMetrics.horizontalAdvance(QChar(0x4E00)) * 2;
        return s;
    }
    // A list is as wide as its longest entry, also when its entries come after
    // the screen first showed it.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    using QProxyStyle::polish;
};

// The program's own Chinese for texts of Qt's that its catalogue lacks (the
// catalogue predates these contexts).
class ProgramTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Entry {
            const char* context;
            const char* source;
            const char* text;
        };
        // The file dialog's type column.
        static const Entry entries[] = {
            { "QAbstractFileIconProvider", "Folder", "資料夾" },
            { "QAbstractFileIconProvider", "Drive", "磁碟機" },
            { "QAbstractFileIconProvider", "Shortcut", "捷徑" },
        };
        for (const Entry& e : entries) {
            if (qstrcmp(context, e.context) == 0 && qstrcmp(sourceText, e.source) == 0)
                return QString::fromUtf8(e.text);
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
}

void installApplicationLook()
{
    // Month and day names (the date pickers' calendars) in the program's language.
    QLocale::setDefault(programLocale());
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC")));
    QApplication::setStyle(new MjStyle);
    installQtTranslations();
}

bool installQtTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    // Installed first, asked last: Qt's catalogue answers wherever it can.
    static QTranslator* own = nullptr;
    if (!own) {
        own = new ProgramTranslator(qApp);
        QCoreApplication::installTranslator(own);
    }
    auto* loaded = new QTranslator(qApp);
    // The "qt" catalogue gathers the base, multimedia and other modules' texts.
    if (!loaded->load(programLocale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

QCursor cursorFromFile(const QString& path, const QCursor& fallback)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    const QByteArray bytes = file.readAll();
    QPixmap picture;
    if (!picture.loadFromData(bytes))
        return fallback;
    // A cursor file: an icon file of type 2 whose first entry holds the hot spot.
    auto u16 = [&](int at) { return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8; };
    if (bytes.size() >= 22 && u16(0) == 0 && u16(2) == 2)
        return QCursor(picture, u16(10), u16(12));
    return QCursor(picture);
}

} // namespace tormic
