#include "platform/tormic/mjstyle.h"

#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QStyleOption>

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
};

} // namespace

void installApplicationLook()
{
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC")));
    QApplication::setStyle(new MjStyle);
}

} // namespace tormic
