#pragma once

// A grid cell edited by choosing from a fixed list; nothing else can be typed.
//   grid->setItemDelegateForColumn(4, new tormic::MjListDelegate(words, "Combo1", grid));
// The list box carries the given objectName; the choice is stored as soon as it is made.

#include <QStringList>
#include <QStyledItemDelegate>

namespace tormic {

class MjListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MjListDelegate(const QStringList& items, const QString& editorName, QObject* parent = nullptr);
    void setItems(const QStringList& items) { m_items = items; }
    QStringList items() const { return m_items; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_items;
    QString m_name;
};

} // namespace tormic
