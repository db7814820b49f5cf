/*
 * Turns the text items of a controller's card list into rows of `cardinfo` and reads those rows
 * back for display. CardListTransfer::take needs the items in order: the first sets the count,
 * later ones pass through decodeCardListRecord, gain a name and work number from `orders` and are
 * inserted. The position is kept in gCardInfoNo, so one transfer object serves one controller's
 * read.
 */
#include "cards/cardlist.h"

#include "shell/conversions.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace cards {

namespace {
bool isHex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    return hex.match(text).hasMatch();
}
} // namespace

QString validityText(const QString& packedHex)
{
    // Text that does not parse gives 0 and so "2000/00/00"; a wider value that parses keeps its
    // low 16 bits.
    const uint v = packedHex.trimmed().toUInt(nullptr, 16) & 0xFFFF;
    const uint year = (v >> 8) & 0x7F;
    const uint month = v & 0x0F;
    // The day's five bits are split: bit 15 is its sixteens place, bits 4 to 7 are the rest.
    // "9A5C" gives year 0x1A = 26, month 0xC = 12 and day 16 + 5 = 21, so "2026/12/21".
    const uint day = ((v >> 15) & 1) << 4 | ((v >> 4) & 0x0F);
    return QStringLiteral("20%1/%2/%3")
        .arg(year, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString groupText(const QString& hex2)
{
    if (hex2 == QLatin1String("FF"))
        return QStringLiteral(""); // empty, not null: the fields hold text
    return QStringLiteral("%1").arg(hex2.toUInt(nullptr, 16), 2, 10, QLatin1Char('0'));
}

std::optional<CardListRecord> decodeCardListRecord(const QString& infor)
{
    const QString r = infor.trimmed();
    // 34 digits reach the end of the last field read, the validity at 30 to 33. Digits 4, 5 and 24
    // to 29 are passed over.
    if (r.size() < 34 || !isHex(r))
        return std::nullopt;
    CardListRecord rec;
    rec.userNumber = QStringLiteral("%1").arg(r.mid(0, 4).toUInt(nullptr, 16), 6, 10, QLatin1Char('0'));
    rec.cardNumber = QStringLiteral("%1").arg(r.mid(6, 8).toULongLong(nullptr, 16), 10, 10, QLatin1Char('0'));
    for (int i = 0; i < 5; ++i)
        rec.groups[i] = groupText(r.mid(14 + 2 * i, 2));
    rec.validity = validityText(r.mid(30, 4));
    return rec;
}

QString controllerEntry(const QString& number)
{
    return QStringLiteral("  ") + number + QStringLiteral("      ") + QString::number(number.toInt())
        + QStringLiteral("#控制器");
}

QString controllerOfEntry(const QString& entry)
{
    QString s = entry;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s.left(4);
}

QStringList controllerEntriesInUse()
{
    QStringList entries;
    QSqlQuery query(rt::Database::db());
    // The number is trimmed before DISTINCT, so values that differ in padding alone make one
    // entry. A failed query gives an empty list.
    if (query.exec(QStringLiteral("SELECT DISTINCT trim(\"控制器编号\") FROM \"door\" WHERE \"使用标记\" <> 0 "
                                  "ORDER BY trim(\"控制器编号\")")))
        while (query.next())
            entries << controllerEntry(query.value(0).toString());
    return entries;
}

int automationByte(const QString& text)
{
    const QString t = text.trimmed();
    // "&H1F" gives 31; decimal "300" keeps its low byte, 44; text that does not parse gives 0.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return int(t.mid(2).toUInt(nullptr, 16) & 0xFF);
    return t.toInt() & 0xFF;
}

CardListTransfer::Item CardListTransfer::take(const QString& infor, rt::EngineError* error)
{
    Item item = Item::Bad;
    while (gaCardInfor.size() < gCardInfoNo)
        gaCardInfor << QString();
    gaCardInfor[gCardInfoNo - 1] = infor;
    // The first item is tested, not the current one: after an opening "0000" later items give
    // Empty too, and nothing is inserted.
    if (gaCardInfor.first().trimmed() == QLatin1String("0000")) {
        item = Item::Empty; // the controller holds no cards
    } else if (gCardInfoNo == 1) {
        gInforNumbers = int(shell::hextodec(infor) & 0xFFFF);
        // One slot for the count and one per announced record: a count of 3 makes 4.
        while (gaCardInfor.size() < gInforNumbers + 1)
            gaCardInfor << QString();
        item = Item::Count;
    } else if (const std::optional<CardListRecord> rec = decodeCardListRecord(infor)) {
        QSqlQuery query(rt::Database::db());
        query.prepare(QStringLiteral("SELECT \"用户姓名\", \"用户工号\" FROM \"orders\" WHERE \"用户编号\" = ? "
                                     "ORDER BY rowid LIMIT 1"));
        query.addBindValue(rec->userNumber);
        // A person without an order keeps these empty texts, and the card is stored all the same.
        QString name = QStringLiteral(""), staff = QStringLiteral("");
        if (query.exec() && query.next()) {
            name = query.value(0).toString();
            staff = query.value(1).toString();
        }
        const bool ok = rt::Database::exec(
            QStringLiteral("INSERT INTO \"cardinfo\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"卡编号\", \"有效期\", "
                           "\"门编号\", \"一门群组\", \"二门群组\", \"三门群组\", \"四门群组\", \"五门群组\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { rec->userNumber, name, staff, rec->cardNumber, rec->validity, m_controller, rec->groups[0], rec->groups[1],
              rec->groups[2], rec->groups[3], rec->groups[4] },
            error);
        item = ok ? Item::Record : Item::Bad;
    }
    // Advances after a bad item too, so that the next one lands in its own slot.
    ++gCardInfoNo;
    return item;
}

const QStringList& cardInfoColumns()
{
    // The query and the headings both follow this order, in which the work number comes before the
    // name. FrmGetcard relabels columns 4 and 5 by position, so moving a field here affects it.
    static const QStringList columns { QStringLiteral("用户编号"), QStringLiteral("用户工号"),
        QStringLiteral("用户姓名"), QStringLiteral("卡编号"), QStringLiteral("有效期"), QStringLiteral("门编号"),
        QStringLiteral("一门群组"), QStringLiteral("二门群组"), QStringLiteral("三门群组"), QStringLiteral("四门群组"),
        QStringLiteral("五门群组") };
    return columns;
}

QList<QVariantList> cardInfoRows()
{
    QStringList quoted;
    for (const QString& c : cardInfoColumns())
        quoted << rt::q(c);
    QList<QVariantList> rows;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM \"cardinfo\" ORDER BY \"用户编号\", rowid")
                        .arg(quoted.join(QStringLiteral(", ")))))
        return rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < quoted.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

bool clearCardInfo(rt::EngineError* error)
{
    rt::Transaction transaction;
    // The commit runs only when the delete succeeded; true means that both did.
    return rt::Database::exec(QStringLiteral("DELETE FROM \"cardinfo\""), {}, error) && transaction.commit();
}

} // namespace cards
