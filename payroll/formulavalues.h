#pragma once

// The values of the salary formula language and the names they are bound to:
// the four value types, the name list `xmmctemp`, the failures a formula can
// meet, and the bounds that keep any formula text cheap to read and run.
// Callers include payroll/formula.h.

#include "payroll/formuladecimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace payroll {

// Bounds that keep any formula text cheap to read and run.
inline constexpr int kMaxFormulaLength = 4096; // characters
inline constexpr int kMaxNesting = 64; // parentheses, calls and negations inside one another
inline constexpr int kMaxTextLength = 4096; // characters of any text a formula builds

enum class ValueType : quint8 { Number, Text, Date, Logical };

// A value of a formula or of a name.
struct FormulaValue {
    ValueType type = ValueType::Number;
    bool logical = false;
    Decimal number;
    QString text;
    QDate date;

    static FormulaValue ofNumber(const Decimal& d);
    static FormulaValue ofText(const QString& t);
    static FormulaValue ofDate(const QDate& d);
    static FormulaValue ofLogical(bool b);
    bool operator==(const FormulaValue& o) const;
};

// One entry of the name list `xmmctemp`: 项目名称, 类型 ("数字" Number, "字符" Text),
// 表名 ("rygztemp": sheet true; "kqhzlb3": sheet false).
struct FormulaName {
    QString name;
    ValueType type = ValueType::Number;
    bool sheet = false;
};

// The name list in its fixed order; a name is found at its first entry.
class FormulaNames {
public:
    FormulaNames() = default;
    // The 29 summary figures and the four staff fields, in their fixed order.
    static const QList<FormulaName>& fixedEntries();
    // The fixed entries, then one entry per salary item in item order.
    static FormulaNames withItems(const QList<FormulaName>& items);

    void append(const FormulaName& entry);
    qsizetype size() const { return m_entries.size(); }
    const FormulaName& at(qsizetype i) const { return m_entries.at(i); }
    const QList<FormulaName>& entries() const { return m_entries; }
    // The first entry of exactly that name (case counts); -1 when there is none.
    int indexOf(const QString& name) const;

private:
    QList<FormulaName> m_entries;
    QHash<QString, int> m_first;
};

enum class FormulaFailure : quint8 {
    None,
    // the text does not read as a formula
    Empty,
    LineBreak,
    TooLong,
    TooDeep,
    Syntax,
    UnknownName,
    UnknownFunction,
    ArgumentCount,
    TypeMismatch,
    SelfReference,
    // the formula reads but fails for these values
    DivisionByZero,
    NotANumber,
    Overflow,
    TextTooLong,
    NegativeRoot,
    BadValue,
};

struct FormulaError {
    FormulaFailure failure = FormulaFailure::None;
    QString text; // what went wrong, for the operator
    QString subject; // with UnknownName: the name the list lacks
    explicit operator bool() const { return failure != FormulaFailure::None; }
};

namespace detail {

FormulaError makeError(FormulaFailure f, const QString& text);
// "数字", "字符", "日期", "逻辑".
QString typeWord(ValueType t);
// Text "=": the left text begins with the right one, so trailing blanks of a
// stored field do not matter and an empty right text matches anything.
bool textEquals(const QString& left, const QString& right);
// Without blanks (spaces and tabs) at either end.
QString trimBlanks(const QString& s);

} // namespace detail

} // namespace payroll
