#include "monitor/export.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/savefile.h"
#include "platform/spreadsheet/xlsworkbook.h"

#include <QSqlQuery>

namespace monitor {

namespace {

const QString kSection = QStringLiteral("TongYong");

struct ExportColumn {
    const char16_t* caption;
    const char* source; // "c." a field of comeinfo, "p." of customer
    int width; // bytes; 0 for the date
};

// The cursor's fixed order.
const ExportColumn kColumns[] = {
    { u"用戶工號", "c.\"用户工号\"", 11 },
    { u"用戶姓名", "c.\"用户姓名\"", 8 },
    { u"卡號", "c.\"卡编号\"", 10 },
    { u"日期", "c.\"日期\"", 0 },
    { u"時間", "c.\"时间\"", 5 },
    { u"控制器編號", "c.\"控制器编号\"", 4 },
    { u"門號", "c.\"门编号\"", 4 },
    { u"部門", "p.\"部门名称\"", 18 },
};

int columnIndex(const QString& caption)
{
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        if (caption == QString::fromUtf16(kColumns[i].caption))
            return i;
    }
    return -1;
}

QString htmlEscaped(const QString& s)
{
    return s.toHtmlEscaped();
}

} // namespace

QStringList exportCaptions()
{
    return { QStringLiteral("日期"), QStringLiteral("用戶工號"), QStringLiteral("時間"), QStringLiteral("用戶姓名"),
        QStringLiteral("卡號"), QStringLiteral("控制器編號"), QStringLiteral("部門"), QStringLiteral("門號") };
}

QStringList exportColumnOrder()
{
    QStringList names;
    for (const ExportColumn& c : kColumns)
        names << QString::fromUtf16(c.caption);
    return names;
}

void ColumnChoice::tick(const QString& caption)
{
    list = list.isEmpty() ? caption : list + QLatin1Char(',') + caption;
    ++count;
}

void ColumnChoice::untick(const QString& caption)
{
    QStringList parts = columns();
    parts.removeOne(caption);
    list = parts.join(QLatin1Char(','));
    --count;
}

QStringList ColumnChoice::columns() const
{
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
}

ColumnChoice savedColumnChoice()
{
    ColumnChoice c;
    c.list = rt::iniText80(kSection, QStringLiteral("LanWeiString"));
    const QString count = rt::iniText(kSection, QStringLiteral("LanWeiCount"), 2);
    if (!count.isEmpty())
        c.count = int(rt::iniNumber(kSection, QStringLiteral("LanWeiCount"), 2));
    return c;
}

void saveColumnChoice(const ColumnChoice& choice)
{
    rt::iniWrite(kSection, QStringLiteral("LanWeiString"), choice.list);
    rt::iniWrite(kSection, QStringLiteral("LanWeiCount"), QString::number(choice.count));
}

QString ExportRows::value(int row, const QString& caption, bool inBig5) const
{
    const int i = columnIndex(caption);
    if (i < 0 || row < 0 || row >= rows.size())
        return QString();
    const QString v = rows.at(row).at(i);
    if (kColumns[i].width == 0) {
        const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    return rt::padBytes(inBig5 ? rt::withLackingMarked(v, rt::CodePage::Big5) : v, kColumns[i].width);
}

ExportRows loadSwipeRows(const QDate& from, const QDate& to)
{
    ExportRows result;
    QStringList fields;
    for (const ExportColumn& c : kColumns)
        fields << QString::fromUtf8(c.source);
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    const bool prepared
        = query.prepare(QStringLiteral("SELECT %1 FROM %2 AS c JOIN %3 AS p ON c.\"用户编号\" = p.\"用户编号\" "
                                       "WHERE c.\"日期\" BETWEEN ? AND ? ORDER BY c.\"用户编号\", c.rowid")
                            .arg(fields.join(QStringLiteral(", ")), rt::Database::qualified(QStringLiteral("comeinfo")),
                                rt::Database::qualified(QStringLiteral("customer"))));
    if (!prepared)
        return result;
    query.addBindValue(from.toString(Qt::ISODate));
    query.addBindValue(to.toString(Qt::ISODate));
    if (!query.exec())
        return result;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < fields.size(); ++i)
            row << query.value(i).toString();
        result.rows << row;
    }
    result.loaded = true;
    return result;
}

QByteArray separatorOf(const QString& choice)
{
    if (choice == QStringLiteral("固定"))
        return ",";
    if (choice == QStringLiteral("{Tab}"))
        return "\t";
    if (choice == QStringLiteral("{空格}"))
        return " ";
    return rt::encode(choice).left(1);
}

namespace {

// Opens the file, hands it to `fill`, and replaces the target only when every
// byte was written; false with the reason otherwise, a file of that name left as it was.
bool writeWhole(const QString& path, QString* error, const std::function<bool(rt::WholeFile&)>& fill)
{
    rt::WholeFile file(path);
    const bool ok = file.open() && fill(file) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

// Hands the header line (when asked) and then each row's values to `line`,
// moving the progress on after each row; false as soon as `line` fails.
bool eachLine(const ExportRows& rows, const ExportWrite& how,
    const std::function<bool(const QStringList& values, bool header)>& line, bool inBig5 = false)
{
    int next = 1;
    if (how.header) {
        if (!line(how.columns, true))
            return false;
        ++next;
    }
    for (int r = 0; r < rows.count(); ++r) {
        QStringList values;
        for (const QString& c : how.columns)
            values << rows.value(r, c, inBig5);
        if (!line(values, false))
            return false;
        if (how.progress)
            how.progress(++next);
    }
    return true;
}

} // namespace

rt::LostCharacters lostCharacters(const ExportRows& rows, const ExportWrite& how)
{
    rt::LostCharacters lost(rt::CodePage::Big5);
    ExportWrite checked = how;
    checked.progress = nullptr;
    int line = 0;
    eachLine(rows, checked, [&](const QStringList& values, bool) {
        ++line;
        for (const QString& v : values)
            lost.check(v, line);
        return true;
    });
    return lost;
}

bool writeTextExport(const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error)
{
    return writeWhole(path, error, [&](rt::WholeFile& file) {
        const QByteArray q = rt::encode(how.qualifier.left(1));
        auto line = [&](const QStringList& values) {
            QByteArray out;
            for (int i = 0; i < values.size(); ++i) {
                if (i > 0)
                    out += how.separator;
                out += q + rt::encode(values.at(i)) + q;
            }
            return file.write(out + "\r\n");
        };
        return eachLine(
            rows, how, [&](const QStringList& values, bool) { return line(values); }, true);
    });
}

bool writeSpreadsheetExport(const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error)
{
    spreadsheet::XlsWorkbook book;
    // Rows beyond a worksheet's limit continue on further worksheets, each under the header row.
    book.setHeaderRows(how.header ? 1 : 0);
    int row = 0;
    if (how.header) {
        for (int c = 0; c < how.columns.size(); ++c)
            book.setText(row, c, how.columns.at(c));
        ++row;
    }
    for (int r = 0; r < rows.count(); ++r, ++row) {
        for (int c = 0; c < how.columns.size(); ++c) {
            const QString& caption = how.columns.at(c);
            const int i = columnIndex(caption);
            if (i >= 0 && kColumns[i].width == 0)
                book.setDate(row, c, QDate::fromString(rows.rows.at(r).at(i).left(10), Qt::ISODate));
            else
                book.setText(row, c, rows.value(r, caption));
        }
        if (how.progress)
            how.progress(row + 2);
    }
    for (int c = 0; c < how.columns.size(); ++c)
        book.setColumnWidth(c, 20);
    return book.saveAs(path, error);
}

bool writeHtmlExport(const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error)
{
    return writeWhole(path, error, [&](rt::WholeFile& file) {
        if (!file.write(QByteArrayLiteral(
                "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n<table border=\"1\">\r\n")))
            return false;
        auto row = [&](const QStringList& values, const char* cell) {
            QString html = QStringLiteral("<tr>");
            for (const QString& v : values)
                html += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(cell), htmlEscaped(v));
            html += QStringLiteral("</tr>\r\n");
            return file.write(html.toUtf8());
        };
        const bool written = eachLine(
            rows, how, [&](const QStringList& values, bool header) { return row(values, header ? "th" : "td"); });
        if (!written)
            return false;
        return file.write(QByteArrayLiteral("</table>\r\n</body></html>\r\n"));
    });
}

} // namespace monitor
