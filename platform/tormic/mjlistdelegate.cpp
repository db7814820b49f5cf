/*
 * Edits a cell through a combo box: the view has it created, loaded from the model, and written
 * back once the user picks an entry.
 */
#include "platform/tormic/mjlistdelegate.h"

#include <QComboBox>

namespace tormic {

MjListDelegate::MjListDelegate(const QStringList& items, const QString& editorName, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_items(items)
    , m_name(editorName)
{
}

QWidget* MjListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    if (!m_name.isEmpty())
        box->setObjectName(m_name);
    box->setEditable(false);
    box->addItems(m_items);
    // activated fires on a user's choice, not when setEditorData() sets the index. The commit must
    // come before the close, which ends the editor's life.
    connect(box, &QComboBox::activated, this, [this, box] {
        auto* self = const_cast<MjListDelegate*>(this);
        Q_EMIT self->commitData(box);
        Q_EMIT self->closeEditor(box);
    });
    return box;
}

void MjListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // A stored value that is not in the list gives index -1, and setModelData() then leaves the
    // model untouched.
    box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
}

void MjListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    if (box->currentIndex() >= 0)
        model->setData(index, box->currentText(), Qt::EditRole);
}

} // namespace tormic
