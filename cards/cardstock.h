#pragma once

#include <QSqlTableModel>
#include <QStringList>

namespace cards {

// The fields of `card` the new-card screens show, in column order.
const QStringList& cardStockShownFields();

// A stored registration or cancellation time as the screens show it:
// year/month/day and a 24-hour time without seconds; empty stays empty.
QString shownCardTime(const QVariant& stored);

// The card stock as the new-card screens list it: every field read-only but
// the description; the in-use flag shown as a check box captioned "使用", the
// two times as shownCardTime gives them.
// Edits and appended rows stay pending until submitted.
class CardStockModel : public QSqlTableModel {
    Q_OBJECT
public:
    CardStockModel(QObject* parent, const QStringList& headers);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rereads every row; pending changes are lost, so callers submit first.
    void reload();
    // The row holding `number` (pending rows included), or -1.
    int rowOf(const QString& number) const;
    // Appends a pending row holding only the card number.
    bool addPending(const QString& number);
    int usedColumn() const { return m_used; }

private:
    int m_description = -1;
    int m_used = -1;
    QList<int> m_times; // 注册时间, 注销时间
    bool m_appending = false;
};

} // namespace cards
