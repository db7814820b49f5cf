/*
 * Turns the JSON text of a report layout into a Layout, and finds a layout's file in the REPORTS
 * folder. loadLayout() reads the file and hands its bytes to parseLayout(), which walks the keys
 * through one Reader. The Reader gives back a usable value even for a faulty key and remembers
 * only the first fault, so the walk runs to its end and success is decided once, there. Columns
 * have to be read before groups and summary, because their totals are checked against the columns
 * through Layout::columnIndex(). The caller's Layout is assigned only after a walk without faults.
 */
#include "platform/report/layout.h"

#include "platform/runtime/progfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

namespace {

// Typed access to JSON keys with one shared error. Each getter returns its fallback or an empty
// value after a fault, so callers need no check of their own; the results count only if `error` is
// still empty at the end. `where` is the path of the enclosing object and serves only the
// messages.
struct Reader {
    // Empty means no fault so far; parseLayout() tests exactly this.
    QString error;

    bool fail(const QString& where, const QString& why)
    {
        // The first fault is kept. Later ones may merely follow from it, such as totals that name
        // a column which could not be read.
        if (error.isEmpty())
            error = where + QStringLiteral(": ") + why;
        return false;
    }

    QString text(const QJsonObject& o, const QString& key, const QString& where, const QString& fallback = {})
    {
        // value() gives Undefined for a missing key. A missing key and an explicit null both take
        // the fallback without a fault; a value of another type is a fault.
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isString()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("a text is expected"));
            return fallback;
        }
        return v.toString();
    }

    double number(const QJsonObject& o, const QString& key, const QString& where, double fallback, double min,
                  double max)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return fallback;
        // Both bounds are allowed. With `where` "columns[2]", key "width" and bounds 1 and 1000, a
        // width of 0 gives "columns[2].width: a number from 1 to 1000 is expected". A number
        // written as a text, "20", is refused too, since nothing is converted.
        if (!v.isDouble() || v.toDouble() < min || v.toDouble() > max) {
            fail(where + QLatin1Char('.') + key,
                 QStringLiteral("a number from %1 to %2 is expected").arg(min).arg(max));
            return fallback;
        }
        return v.toDouble();
    }

    bool flag(const QJsonObject& o, const QString& key, const QString& where, bool fallback = false)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isBool()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("true or false is expected"));
            return fallback;
        }
        return v.toBool();
    }

    QJsonArray array(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("a list is expected"));
            return {};
        }
        return v.toArray();
    }

    // Takes the value itself, not a key, so that it serves list elements as well as named members.
    // Unlike the other getters it reports a missing or null value, so callers with an optional
    // object test for that first. The empty object returned after a fault makes the reads that
    // follow take their fallbacks.
    QJsonObject object(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject()) {
            fail(where, QStringLiteral("an object is expected"));
            return {};
        }
        return v.toObject();
    }

    TextLine line(const QJsonValue& v, const QString& where)
    {
        TextLine l;
        const QJsonObject o = object(v, where);
        l.left = text(o, QStringLiteral("left"), where);
        l.center = text(o, QStringLiteral("center"), where);
        l.right = text(o, QStringLiteral("right"), where);
        // The fallback 0 lies within the range on purpose: it means "no size of its own", and the
        // engine then keeps the layout's font size.
        l.fontSize = number(o, QStringLiteral("size"), where, 0, 0, 72);
        l.bold = flag(o, QStringLiteral("bold"), where);
        return l;
    }

    QList<TextLine> lines(const QJsonObject& o, const QString& key)
    {
        QList<TextLine> out;
        const QJsonArray a = array(o, key, QString());
        // The index goes into the path: a number as "left" of the second subtitle is reported as
        // "subtitles[1].left".
        for (int i = 0; i < a.size(); ++i)
            out << line(a.at(i), QStringLiteral("%1[%2]").arg(key).arg(i));
        return out;
    }

    // Reads the "totals" of a group or of the summary. `layout` must already hold its columns,
    // otherwise every total would be reported as naming an unknown column.
    QList<Total> totals(const QJsonObject& o, const QString& where, const Layout& layout)
    {
        QList<Total> out;
        const QJsonArray a = array(o, QStringLiteral("totals"), where);
        for (int i = 0; i < a.size(); ++i) {
            const QString at = QStringLiteral("%1.totals[%2]").arg(where).arg(i);
            const QJsonObject t = object(a.at(i), at);
            Total total;
            total.column = text(t, QStringLiteral("column"), at);
            // Checked here because the engine passes over a total whose column it cannot find, so
            // a misspelt name would just leave its cell blank.
            if (layout.columnIndex(total.column) < 0)
                fail(at + QStringLiteral(".column"), QStringLiteral("no column \"%1\"").arg(total.column));
            const QString func = text(t, QStringLiteral("func"), at, QStringLiteral("sum"));
            static const QMap<QString, TotalFunc> funcs{{QStringLiteral("sum"), TotalFunc::Sum},
                                                        {QStringLiteral("count"), TotalFunc::Count},
                                                        {QStringLiteral("avg"), TotalFunc::Avg},
                                                        {QStringLiteral("min"), TotalFunc::Min},
                                                        {QStringLiteral("max"), TotalFunc::Max}};
            if (!funcs.contains(func))
                fail(at + QStringLiteral(".func"), QStringLiteral("one of sum, count, avg, min, max is expected"));
            // An unknown name yields the enum's zero value, Sum; the fault recorded above keeps
            // that layout from being handed out.
            total.func = funcs.value(func);
            out << total;
        }
        return out;
    }

    Column column(const QJsonValue& v, const QString& where)
    {
        Column c;
        const QJsonObject o = object(v, where);
        c.caption = text(o, QStringLiteral("caption"), where);
        c.field = text(o, QStringLiteral("field"), where);
        c.expr = text(o, QStringLiteral("expr"), where);
        // One of the two is enough. When both are given the cells show the expr, while the field
        // still serves to find the column by name.
        if (c.field.isEmpty() && c.expr.isEmpty())
            fail(where, QStringLiteral("a column needs a field or an expr"));
        c.width = number(o, QStringLiteral("width"), where, 20, 1, 1000);
        const QString align = text(o, QStringLiteral("align"), where, QStringLiteral("left"));
        if (align == QLatin1String("left"))
            c.align = Qt::AlignLeft;
        else if (align == QLatin1String("center"))
            c.align = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            c.align = Qt::AlignRight;
        else
            fail(where + QStringLiteral(".align"), QStringLiteral("left, center or right is expected"));
        c.format = text(o, QStringLiteral("format"), where);
        static const QStringList formats{QString(),
                                         QStringLiteral("text"),
                                         QStringLiteral("date"),
                                         QStringLiteral("datetime"),
                                         QStringLiteral("number"),
                                         QStringLiteral("logical")};
        if (!formats.contains(c.format))
            fail(where + QStringLiteral(".format"),
                 QStringLiteral("one of text, date, datetime, number, logical is expected"));
        // The fallback -1 is also the lowest value allowed and stands for "as stored". A fraction
        // is cut, so 2.7 gives 2 decimals.
        c.decimals = int(number(o, QStringLiteral("decimals"), where, -1, -1, 10));
        // The member's own default is the fallback, so the default texts are set in one place, the
        // Column struct.
        c.trueText = text(o, QStringLiteral("true"), where, c.trueText);
        c.falseText = text(o, QStringLiteral("false"), where, c.falseText);
        c.wrap = flag(o, QStringLiteral("wrap"), where);
        // formatValue() looks a value up here before it applies the format, so a mapped value
        // skips date and number formatting. It compares the stored value's trimmed plain text:
        // with {"0": "RS-485"}, a stored integer 0 shows as "RS-485".
        const QJsonValue map = o.value(QStringLiteral("map"));
        if (!map.isUndefined() && !map.isNull()) {
            const QJsonObject m = object(map, where + QStringLiteral(".map"));
            for (auto it = m.begin(); it != m.end(); ++it) {
                if (!it.value().isString())
                    fail(where + QStringLiteral(".map.") + it.key(), QStringLiteral("a text is expected"));
                // A value that is not a text is entered as an empty one, which does no harm as the
                // fault already rejects the layout.
                c.map.insert(it.key(), it.value().toString());
            }
        }
        return c;
    }
};

} // namespace

// Fields are searched through all columns before any caption, so a field wins even over a caption
// further left. With the columns (caption "A", field "B") and (caption "B", field "A"), the name
// "A" gives 1, not 0. Among equal names the first column wins, and case matters.
int Layout::columnIndex(const QString& name) const
{
    // A column with only an expr has an empty field; without the test an empty `name` would match
    // it here.
    for (int i = 0; i < columns.size(); ++i)
        if (!columns.at(i).field.isEmpty() && columns.at(i).field == name)
            return i;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).caption == name)
            return i;
    return -1;
}

// `error` may be null. The fault reported is the first in the order the keys are read below, not
// in the order they stand in the text. On failure `*layout` keeps what it held.
bool parseLayout(const QByteArray& text, Layout* layout, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // A null document means the text is not JSON, and the parser's offset and reason are passed
    // on. Valid JSON with a list at the top gets the other message.
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error = doc.isNull() ? QStringLiteral("offset %1: %2").arg(parseError.offset).arg(parseError.errorString())
                                  : QStringLiteral("the layout is not an object");
        return false;
    }
    const QJsonObject o = doc.object();
    Reader r;
    Layout l;
    l.name = r.text(o, QStringLiteral("name"), QString());
    l.title = r.text(o, QStringLiteral("title"), QString());
    l.query = r.text(o, QStringLiteral("query"), QString());
    // The fallbacks here come from the fresh Layout, so the defaults in its struct hold for keys
    // left out.
    l.titleSize = r.number(o, QStringLiteral("titleSize"), QString(), l.titleSize, 4, 72);
    l.subtitles = r.lines(o, QStringLiteral("subtitles"));

    const QJsonValue pageValue = o.value(QStringLiteral("page"));
    if (!pageValue.isUndefined()) {
        const QJsonObject page = r.object(pageValue, QStringLiteral("page"));
        const QString size = r.text(page, QStringLiteral("size"), QStringLiteral("page"), QStringLiteral("A4"));
        static const QMap<QString, QPageSize::PageSizeId> sizes{{QStringLiteral("A4"), QPageSize::A4},
                                                                {QStringLiteral("A3"), QPageSize::A3},
                                                                {QStringLiteral("A5"), QPageSize::A5},
                                                                {QStringLiteral("B5"), QPageSize::B5},
                                                                {QStringLiteral("Letter"), QPageSize::Letter}};
        if (!sizes.contains(size))
            r.fail(QStringLiteral("page.size"), QStringLiteral("one of A3, A4, A5, B5, Letter is expected"));
        // The A4 fallback only fills the gap after a fault; a missing "size" has already been read
        // as "A4".
        l.pageSize = sizes.value(size, QPageSize::A4);
        const QString orientation =
            r.text(page, QStringLiteral("orientation"), QStringLiteral("page"), QStringLiteral("portrait"));
        if (orientation == QLatin1String("landscape"))
            l.orientation = QPageLayout::Landscape;
        else if (orientation != QLatin1String("portrait"))
            r.fail(QStringLiteral("page.orientation"), QStringLiteral("portrait or landscape is expected"));
        const QJsonArray margins = r.array(page, QStringLiteral("margins"), QStringLiteral("page"));
        // An empty list counts as none given and keeps the default margins. Otherwise all four are
        // needed, in the order left, top, right, bottom.
        if (!margins.isEmpty()) {
            if (margins.size() != 4)
                r.fail(QStringLiteral("page.margins"), QStringLiteral("four numbers are expected"));
            else
                l.margins = QMarginsF(margins.at(0).toDouble(), margins.at(1).toDouble(), margins.at(2).toDouble(),
                                      margins.at(3).toDouble());
        }
    }
    const QJsonValue fontValue = o.value(QStringLiteral("font"));
    if (!fontValue.isUndefined()) {
        const QJsonObject font = r.object(fontValue, QStringLiteral("font"));
        l.fontFamily = r.text(font, QStringLiteral("family"), QStringLiteral("font"), l.fontFamily);
        l.fontSize = r.number(font, QStringLiteral("size"), QStringLiteral("font"), l.fontSize, 4, 72);
    }
    l.grid = r.flag(o, QStringLiteral("grid"), QString());
    l.pageHeader = r.lines(o, QStringLiteral("pageHeader"));
    l.pageFooter = r.lines(o, QStringLiteral("pageFooter"));

    // Must come before groups and summary: totals() looks its columns up in `l`.
    const QJsonArray columns = r.array(o, QStringLiteral("columns"), QString());
    for (int i = 0; i < columns.size(); ++i)
        l.columns << r.column(columns.at(i), QStringLiteral("columns[%1]").arg(i));
    if (l.columns.isEmpty())
        r.fail(QStringLiteral("columns"), QStringLiteral("at least one column is expected"));

    const QJsonArray groups = r.array(o, QStringLiteral("groups"), QString());
    // The order of the list is the order of nesting, outermost first. When a group's value
    // changes, the engine also starts anew every group listed after it.
    for (int i = 0; i < groups.size(); ++i) {
        const QString at = QStringLiteral("groups[%1]").arg(i);
        const QJsonObject g = r.object(groups.at(i), at);
        Group group;
        group.field = r.text(g, QStringLiteral("field"), at);
        if (group.field.isEmpty())
            r.fail(at + QStringLiteral(".field"), QStringLiteral("a group needs a field"));
        group.header = r.text(g, QStringLiteral("header"), at);
        group.footer = r.text(g, QStringLiteral("footer"), at);
        group.newPage = r.flag(g, QStringLiteral("newPage"), at);
        group.totals = r.totals(g, at, l);
        l.groups << group;
    }
    const QJsonValue summaryValue = o.value(QStringLiteral("summary"));
    // Null counts as absent here. An empty object does not: it sets `present`, and the report ends
    // with a summary line even without label or totals.
    if (!summaryValue.isUndefined() && !summaryValue.isNull()) {
        const QJsonObject s = r.object(summaryValue, QStringLiteral("summary"));
        l.summary.present = true;
        l.summary.label = r.text(s, QStringLiteral("label"), QStringLiteral("summary"));
        l.summary.totals = r.totals(s, QStringLiteral("summary"), l);
    }
    // The one place where the faults gathered by the Reader decide the outcome, so every read has
    // to come before it.
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    *layout = l;
    return true;
}

QString layoutPath(const QString& name)
{
    return rt::progPath(QStringLiteral("REPORTS/") + name + QStringLiteral(".rpt"));
}

bool loadLayout(const QString& name, Layout* layout, QString* error)
{
    const QString path = layoutPath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // parseLayout() writes its reason here and not into `error`, so that the path can be put in
    // front: the path, then "columns: at least one column is expected".
    QString why;
    if (!parseLayout(file.readAll(), layout, &why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    // A name in the file wins over the file's own. Without this step a layout that gives none
    // would leave Report::check() messages without a report name, and the preview window without a
    // title when "title" is empty too.
    if (layout->name.isEmpty())
        layout->name = name;
    return true;
}

} // namespace report
