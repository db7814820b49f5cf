/*
 * Presents the `card` table as an editable model whose changes wait for a submit. Field positions
 * are looked up once in the constructor, and flags and data then compare columns against them.
 * addPending briefly raises m_appending so that its own write passes the read-only rule that flags
 * applies the rest of the time.
 */
#include "cards/cardstock.h"

#include "platform/runtime/database.h"

#include <QDateTime>
#include <QSqlRecord>

namespace cards {

const QStringList& cardStockShownFields()
{
    static const QStringList fields { QStringLiteral("序号"), QStringLiteral("卡编号"), QStringLiteral("卡描述"),
        QStringLiteral("使用标记"), QStringLiteral("注册时间"), QStringLiteral("注销时间") };
    return fields;
}

QString shownCardTime(const QVariant& stored)
{
    const QString text = stored.toString().trimmed();
    // "2024-05-06 07:08:09" is shown as "2024/05/06 07:08". Text that neither format can read is
    // returned trimmed but otherwise unchanged.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? t.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : text;
}

CardStockModel::CardStockModel(QObject* parent, const QStringList& headers)
    : QSqlTableModel(parent, rt::Database::db())
{
    // The table has to be set first: the fieldIndex calls below look names up in its record.
    setTable(QStringLiteral("card"));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setSort(fieldIndex(QStringLiteral("序号")), Qt::AscendingOrder);
    for (int i = 0; i < cardStockShownFields().size() && i < headers.size(); ++i)
        setHeaderData(fieldIndex(cardStockShownFields().at(i)), Qt::Horizontal, headers.at(i));
    m_description = fieldIndex(QStringLiteral("卡描述"));
    m_used = fieldIndex(QStringLiteral("使用标记"));
    m_times = { fieldIndex(QStringLiteral("注册时间")), fieldIndex(QStringLiteral("注销时间")) };
    reload();
}

Qt::ItemFlags CardStockModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QSqlTableModel::flags(index);
    // During addPending the base flags stand, since the card number's column would otherwise count
    // as read-only and the insert would be refused.
    if (m_appending)
        return f;
    if (index.column() != m_description)
        f &= ~Qt::ItemIsEditable;
    if (index.column() == m_used)
        f &= ~Qt::ItemIsUserCheckable;
    return f;
}

QVariant CardStockModel::data(const QModelIndex& index, int role) const
{
    if (index.column() == m_used) {
        // The stored value is read through the base class; a null counts as 0 and shows unchecked.
        if (role == Qt::CheckStateRole)
            return QSqlTableModel::data(index, Qt::EditRole).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QStringLiteral("使用");
    }
    if (role == Qt::DisplayRole && m_times.contains(index.column()))
        return shownCardTime(QSqlTableModel::data(index, Qt::EditRole));
    return QSqlTableModel::data(index, role);
}

void CardStockModel::reload()
{
    select();
    // The base model may load rows in blocks. rowOf looks at loaded rows alone, so a partial load
    // could make it miss an existing card.
    while (canFetchMore())
        fetchMore();
}

int CardStockModel::rowOf(const QString& number) const
{
    const int column = fieldIndex(QStringLiteral("卡编号"));
    for (int row = 0; row < rowCount(); ++row)
        if (QSqlTableModel::data(index(row, column)).toString() == number)
            return row;
    return -1;
}

bool CardStockModel::addPending(const QString& number)
{
    QSqlRecord row = record();
    row.setValue(QStringLiteral("卡编号"), number);
    // Only the number is written; the database's defaults give the rest.
    for (int i = 0; i < row.count(); ++i)
        row.setGenerated(i, row.fieldName(i) == QStringLiteral("卡编号"));
    // The model writes the row's values through its own edit check.
    m_appending = true;
    const bool ok = insertRecord(-1, row);
    // Lowered before the result is returned, so a refused insert does not leave the columns
    // editable.
    m_appending = false;
    return ok;
}

} // namespace cards
