/*
 * Lays out a labelled group of radio buttons and a search button, and turns each click into a call
 * on one of two callbacks. It holds no sort or search state of its own, so the caller decides what
 * either does.
 */
#include "cards/forms/sortoptions.h"

#include "platform/runtime/progfolder.h"

#include <QButtonGroup>
#include <QIcon>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QRadioButton>

namespace cards {

QHBoxLayout* sortOptionsRow(QWidget* owner, const std::function<void(const QString& field)>& sortBy,
                            const std::function<void()>& search)
{
    auto* sort = new QButtonGroup(owner);
    auto* sortBox = new QHBoxLayout;
    sortBox->addWidget(new QLabel(QStringLiteral("排序方式"), owner));
    // Each pair holds the caption shown and the field name passed to sortBy. The two are spelled
    // differently: the second option shows "用戶工號" but sorts on "用户工号".
    const QList<QPair<QString, QString>> options { { QStringLiteral("用戶編號"), QStringLiteral("用户编号") },
        { QStringLiteral("用戶工號"), QStringLiteral("用户工号") },
        { QStringLiteral("現居職務"), QStringLiteral("职务") },
        { QStringLiteral("部門名稱"), QStringLiteral("部门名称") } };
    for (int i = 0; i < options.size(); ++i) {
        auto* option = new QRadioButton(options.at(i).first, owner);
        option->setObjectName(QStringLiteral("optSort%1").arg(i + 1));
        option->setChecked(i == 0);
        sort->addButton(option, i);
        sortBox->addWidget(option);
        const QString field = options.at(i).second;
        // The lambda copies sortBy and field, because both are gone once the function returns.
        // setChecked does not emit clicked, so building the row sorts nothing.
        QObject::connect(option, &QRadioButton::clicked, owner, [sortBy, field] { sortBy(field); });
    }
    auto* find = new QPushButton(QIcon(rt::progPath(QStringLiteral("bitmaps/locate.bmp"))), QStringLiteral("尋找"), owner);
    find->setObjectName(QStringLiteral("cmdSearch"));
    QObject::connect(find, &QPushButton::clicked, owner, [search] { search(); });
    sortBox->addStretch();
    sortBox->addWidget(find);
    return sortBox;
}

} // namespace cards
