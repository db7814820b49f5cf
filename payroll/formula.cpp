/*
 * Wraps the compiler and the stack machine behind one value type, with two one-call helpers on
 * top. Formula::compile() fills a program once and then holds it as const, so copies can share it
 * and evaluate() can run it repeatedly. evalformula() compiles, fetches the values the program
 * refers to and runs it, while checkformula() compiles and looks only at the type and the
 * references. The function names and their help texts are static lists built on first use.
 */
#include "payroll/formula.h"

#include "payroll/formulacompiler.h"
#include "payroll/formulalexer.h"
#include "payroll/formulamachine.h"

#include <QVarLengthArray>

namespace payroll {

using detail::makeError;

// A default formula holds a program whose error is already set, so m_program is not null and ok(),
// error() and type() work without a check.
Formula::Formula()
{
    auto p = std::make_shared<detail::FormulaProgram>();
    p->error = makeError(FormulaFailure::Empty, QStringLiteral("公式为空"));
    m_program = p;
}

// Copying shares the program. As no move operations are declared, moving a Formula copies the
// pointer too, and the moved-from object keeps its program.
Formula::~Formula() = default;
Formula::Formula(const Formula&) = default;
Formula& Formula::operator=(const Formula&) = default;

Formula Formula::compile(const QString& text, const FormulaNames& names)
{
    Formula f;
    auto p = std::make_shared<detail::FormulaProgram>();
    // The returned flag can be ignored: a failure is also stored in the program's error, which is
    // what ok() reads.
    detail::compileFormula(text, names, p.get());
    f.m_program = p;
    return f;
}

bool Formula::ok() const
{
    return !m_program->error;
}

const FormulaError& Formula::error() const
{
    return m_program->error;
}

ValueType Formula::type() const
{
    return m_program->type;
}

const QList<int>& Formula::references() const
{
    return m_program->references;
}

bool Formula::readsSheet() const
{
    return m_program->readsSheet;
}

// Builds a pointer for each value and hands over to the other overload. Up to 16 references need
// no heap allocation. `values` must hold at least `count` elements.
bool Formula::evaluate(const FormulaValue* values, qsizetype count, FormulaValue* result, FormulaError* error) const
{
    QVarLengthArray<const FormulaValue*, 16> refs;
    for (qsizetype i = 0; i < count; ++i)
        refs.append(values + i);
    return evaluate(refs.constData(), count, result, error);
}

bool Formula::evaluate(
    const FormulaValue* const* values, qsizetype count, FormulaValue* result, FormulaError* error) const
{
    return detail::runFormula(*m_program, values, count, result, error);
}

FormulaResult evalformula(
    const QString& text, const FormulaNames& names, const std::function<FormulaValue(int entry)>& valueOf)
{
    FormulaResult r;
    const Formula f = Formula::compile(text, names);
    if (!f.ok()) {
        r.error = f.error();
        return r;
    }
    // valueOf() is called once per distinct entry, in order of first use, and before the run
    // starts. It is therefore also asked for names in an iif branch that is not chosen, but not at
    // all when the text fails to compile.
    QList<FormulaValue> values;
    values.reserve(f.references().size());
    for (int entry : f.references())
        values.append(valueOf(entry));
    r.ok = f.evaluate(values.constData(), values.size(), &r.value, &r.error);
    return r;
}

// The outcome starts as Invalid, so the early returns only have to fill in the error.
// Self-reference is tested before the type, so a formula that fails both is reported as Invalid
// and not as WrongType.
FormulaCheck checkformula(const QString& text, ValueType expected, const FormulaNames& names, const QString& ownItem)
{
    FormulaCheck check;
    const Formula f = Formula::compile(text, names);
    if (!f.ok()) {
        check.error = f.error();
        return check;
    }
    // Only entries marked as belonging to the sheet count as the own item; an entry of the same
    // name from elsewhere may be used. An empty ownItem skips the test.
    if (!ownItem.isEmpty()) {
        for (int entry : f.references()) {
            if (names.at(entry).sheet && names.at(entry).name == ownItem) {
                check.error
                    = makeError(FormulaFailure::SelfReference, QStringLiteral("公式不能引用本项目“%1”").arg(ownItem));
                return check;
            }
        }
    }
    check.outcome = f.type() == expected ? CheckOutcome::Accepted : CheckOutcome::WrongType;
    // Stays false for WrongType, even when the formula does name a sheet entry.
    check.readsSheet = check.outcome == CheckOutcome::Accepted && f.readsSheet();
    return check;
}

bool isFormulaName(const QString& name)
{
    // Works on whole code points, so a rare Chinese character stored as two QChars is tested once
    // as itself and not as two halves.
    const QList<uint> chars = name.toUcs4();
    if (chars.isEmpty() || !detail::isLetterChar(chars.first()))
        return false;
    for (uint c : chars) {
        if (!detail::isIdentChar(c))
            return false;
    }
    return true;
}

const QStringList& formulaFunctions()
{
    // Built from kFunctionNames, the table whose positions the compiler turns into its function
    // numbers, so the screens list what the compiler knows.
    static const QStringList names = [] {
        QStringList l;
        for (const char* f : detail::kFunctionNames)
            l << QString::fromLatin1(f);
        return l;
    }();
    return names;
}

const QList<FunctionHelp>& functionHelp()
{
    // Entries are looked up by their position in formulaFunctions(), so a function added there
    // needs its entry at the same place here. Without one at the end of the list, the help window
    // would keep showing the texts of the function chosen before.
    static const QList<FunctionHelp> help {
        { QStringLiteral("iif"), QStringLiteral("iif(逻辑表达式, 表达式1, 表达式2)"),
            QStringLiteral("逻辑表达式的值为 .T.（真）时返回表达式1的值，为 .F.（假）时返回表达式2的值。"),
            QStringLiteral("学历为本科时基本工资为 2000，为大专时为 1500，为中专时为 1000，其它学历为 800。"),
            QStringLiteral("iif(学历=\"本科\", 2000, iif(学历=\"大专\", 1500, iif(学历=\"中专\", 1000, 800)))") },
        { QStringLiteral("inlist"), QStringLiteral("inlist(表达式1, 表达式2 [, 表达式3 ...])"),
            QStringLiteral("表达式1的值与后面任一表达式的值相等时返回 .T.（真），否则返回 .F.（假）。"),
            QStringLiteral("学历为本科或大专时返回 .T.（真），其它学历返回 .F.（假）。"),
            QStringLiteral("inlist(学历, \"本科\", \"大专\")") },
        { QStringLiteral("between"), QStringLiteral("between(表达式, 值1, 值2)"),
            QStringLiteral("表达式的值不小于值1且不大于值2时返回 .T.（真），否则返回 .F.（假）。"),
            QStringLiteral("基本工资在 1000 到 2000 之间（含 1000 和 2000）时返回 .T.（真），否则返回 .F.（假）。"),
            QStringLiteral("between(基本工资, 1000, 2000)") },
        { QStringLiteral("mod"), QStringLiteral("mod(数字1, 数字2)"),
            QStringLiteral("返回数字1除以数字2的余数，余数的符号与数字2相同。"),
            QStringLiteral("36 除以 10 的余数为 6。"), QStringLiteral("mod(36, 10)") },
        { QStringLiteral("int"), QStringLiteral("int(算术表达式)"),
            QStringLiteral("返回算术表达式的值的整数部分（舍去小数部分）。"), QStringLiteral("9.2 的整数部分为 9。"),
            QStringLiteral("int(9.2)") },
        { QStringLiteral("day"), QStringLiteral("day(日期表达式)"), QStringLiteral("返回日期是该月的第几日。"),
            QStringLiteral("2000 年 9 月 5 日是该月的第 5 日，返回 5。"), QStringLiteral("day({2000/09/05})") },
        { QStringLiteral("month"), QStringLiteral("month(日期表达式)"), QStringLiteral("返回日期的月份，1 至 12。"),
            QStringLiteral("2000 年 9 月 5 日的月份为 9。"), QStringLiteral("month({2000/09/05})") },
        { QStringLiteral("year"), QStringLiteral("year(日期表达式)"), QStringLiteral("返回日期的年份。"),
            QStringLiteral("2000 年 9 月 5 日的年份为 2000。"), QStringLiteral("year({2000/09/05})") },
        { QStringLiteral("str"), QStringLiteral("str(数字表达式)"),
            QStringLiteral("返回用数字写出数字表达式的值的字符串。"), QStringLiteral("数字 8 转换为字符串“8”。"),
            QStringLiteral("str(8)") },
        { QStringLiteral("val"), QStringLiteral("val(字符表达式)"),
            QStringLiteral("返回字符表达式所写的数字；不是数字的字符串不能计算。"),
            QStringLiteral("字符串“8”转换为数字 8。"), QStringLiteral("val(\"8\")") },
        { QStringLiteral("abs"), QStringLiteral("abs(数字表达式)"), QStringLiteral("返回数字表达式的值的绝对值。"),
            QStringLiteral("-90 的绝对值为 90。"), QStringLiteral("abs(-90)") },
        { QStringLiteral("lower"), QStringLiteral("lower(字符表达式)"),
            QStringLiteral("返回把字符表达式中的字母都变为小写的字符串。"), QStringLiteral("“aABC”变为小写为“aabc”。"),
            QStringLiteral("lower(\"aABC\")") },
        { QStringLiteral("sqr"), QStringLiteral("sqr(数字表达式)"),
            QStringLiteral("返回数字表达式的值的平方根；负数不能计算。"), QStringLiteral("9 的平方根为 3。"),
            QStringLiteral("sqr(9)") },
        { QStringLiteral("allt"), QStringLiteral("allt(字符表达式)"),
            QStringLiteral("返回去掉字符表达式前后空格的字符串。"), QStringLiteral("“ ABC  ”去掉前后空格为“ABC”。"),
            QStringLiteral("allt(\" ABC  \")") },
        { QStringLiteral("upper"), QStringLiteral("upper(字符表达式)"),
            QStringLiteral("返回把字符表达式中的字母都变为大写的字符串。"), QStringLiteral("“aABC”变为大写为“AABC”。"),
            QStringLiteral("upper(\"aABC\")") },
    };
    return help;
}

} // namespace payroll
