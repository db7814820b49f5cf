/*
 * Builds and compares the tagged values a formula works with, and keeps the numbered list of names
 * it may read. A value's `type` tells which one of its four payload fields counts: the `of...`
 * functions set that tag and that field together and leave the rest at their defaults. The name
 * list pairs an ordered list with a hash from each name to its first position, so a name is looked
 * up once and can then be handled by index. The helpers in `detail` carry the language's own rules
 * for comparing and trimming text.
 */
#include "payroll/formulavalues.h"

#include <QStringList>

#include <string>

namespace payroll {

FormulaValue FormulaValue::ofNumber(const Decimal& d)
{
    FormulaValue v;
    v.type = ValueType::Number;
    v.number = d;
    return v;
}

FormulaValue FormulaValue::ofText(const QString& t)
{
    FormulaValue v;
    v.type = ValueType::Text;
    v.text = t;
    return v;
}

FormulaValue FormulaValue::ofDate(const QDate& d)
{
    FormulaValue v;
    v.type = ValueType::Date;
    v.date = d;
    return v;
}

FormulaValue FormulaValue::ofLogical(bool b)
{
    FormulaValue v;
    v.type = ValueType::Logical;
    v.logical = b;
    return v;
}

// No conversion takes place: the number 1 and the text "1" differ because their tags do. Text must
// match exactly here, unlike in textEquals: "ab " and "ab" are different values.
bool FormulaValue::operator==(const FormulaValue& o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case ValueType::Number:
        return number == o.number;
    case ValueType::Text:
        return text == o.text;
    case ValueType::Date:
        return date == o.date;
    case ValueType::Logical:
        return logical == o.logical;
    }
    return false;
}

// Built once, on the first call. The order matters, because withItems puts these entries first:
// the figures take positions 0 to 28, the staff fields 29 to 32, and salary items start at 33.
const QList<FormulaName>& FormulaNames::fixedEntries()
{
    static const QList<FormulaName> entries = [] {
        QList<FormulaName> list;
        const QStringList figures {
            QStringLiteral("正常分数"),
            QStringLiteral("迟到分数"),
            QStringLiteral("早退分数"),
            QStringLiteral("旷工分数"),
            QStringLiteral("加班分数"),
            QStringLiteral("休加分数"),
            QStringLiteral("法加分数"),
            QStringLiteral("出差分数"),
            QStringLiteral("公出分数"),
            QStringLiteral("病假分数"),
            QStringLiteral("事假分数"),
            QStringLiteral("轮休分数"),
            QStringLiteral("公伤分数"),
            QStringLiteral("婚假分数"),
            QStringLiteral("产假分数"),
            QStringLiteral("丧假分数"),
            QStringLiteral("迟早分数"),
            QStringLiteral("正常次数"),
            QStringLiteral("迟到次数"),
            QStringLiteral("早退次数"),
            QStringLiteral("旷工次数"),
            QStringLiteral("加班次数"),
            QStringLiteral("休加次数"),
            QStringLiteral("法加次数"),
            QStringLiteral("迟早次数"),
            QStringLiteral("休假天数"),
            QStringLiteral("夜宵次数"),
            QStringLiteral("未加次数"),
            QStringLiteral("出勤天数"),
        };
        for (const QString& n : figures)
            list.append({ n, ValueType::Number, false });
        for (const QString& n :
            { QStringLiteral("部门名称"), QStringLiteral("人员类别"), QStringLiteral("职务"), QStringLiteral("学历") })
            list.append({ n, ValueType::Text, true });
        return list;
    }();
    return entries;
}

FormulaNames FormulaNames::withItems(const QList<FormulaName>& items)
{
    FormulaNames names;
    for (const FormulaName& e : fixedEntries())
        names.append(e);
    for (const FormulaName& e : items)
        names.append(e);
    return names;
}

// A repeated name still takes a position of its own, but indexOf keeps answering with the first. A
// salary item called 职务 gets position 33 or later, while the lookup gives 31, the staff field. The
// hash is filled before the list grows, so its size is then the new entry's position.
void FormulaNames::append(const FormulaName& entry)
{
    if (!m_first.contains(entry.name))
        m_first.insert(entry.name, int(m_entries.size()));
    m_entries.append(entry);
}

int FormulaNames::indexOf(const QString& name) const
{
    return m_first.value(name, -1);
}

namespace detail {

FormulaError makeError(FormulaFailure f, const QString& text)
{
    return FormulaError { f, text, QString() };
}

QString typeWord(ValueType t)
{
    switch (t) {
    case ValueType::Number:
        return QStringLiteral("数字");
    case ValueType::Text:
        return QStringLiteral("字符");
    case ValueType::Date:
        return QStringLiteral("日期");
    case ValueType::Logical:
        return QStringLiteral("逻辑");
    }
    return QString();
}

bool textEquals(const QString& left, const QString& right)
{
    // Code unit by code unit, as startsWith does without a case rule, but
    // without its general machinery: this runs in every iif of a grade.
    return left.size() >= right.size()
        && std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(left.constData()),
               reinterpret_cast<const char16_t*>(right.constData()), size_t(right.size()))
        == 0;
}

// The second loop stops at `b`, so a text of blanks alone ends with b == e and gives an empty
// string.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

} // namespace detail

} // namespace payroll
