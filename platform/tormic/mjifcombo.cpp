/*
 * Keeps the typed text apart from the item list.
 */
#include "platform/tormic/mjifcombo.h"

namespace tormic {

MjIfCombo::MjIfCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void MjIfCombo::Requery()
{
    // Refilling the items can change the edit text, so it is saved first and restored afterwards.
    const QString typed = currentText();
    if (m_requery)
        m_requery();
    setEditText(typed);
}

bool MjIfCombo::Valid() const
{
    return !llimittolist || findText(currentText(), Qt::MatchExactly) >= 0;
}

} // namespace tormic
