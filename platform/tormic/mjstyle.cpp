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

} // namespace

void installApplicationLook()
{
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC")));
    QApplication::setStyle(new MjStyle);
    installQtTranslations();
}

bool installQtTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(qApp);
    // The "qt" catalogue gathers the base, multimedia and other modules' texts.
    if (!loaded->load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), QStringLiteral("qt"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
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
