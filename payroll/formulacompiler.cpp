/*
 * Turns formula text into code for a stack machine in a single pass, without building a syntax
 * tree. compileFormula() turns away line breaks, overlong text and blank text, then a Parser pulls
 * tokens one by one from the Lexer. Each grammar method emits the code that leaves its value on
 * the stack and hands the value's type to its caller, which checks it before emitting its own
 * operator. A failure returns false all the way up, the first error recorded is kept, and the
 * half-built code is dropped.
 */
#include "payroll/formulacompiler.h"

#include "payroll/formulalexer.h"

#include <QVarLengthArray>

namespace payroll::detail {

namespace {

// The order must match kFunctionNames, because call() casts an index into that table straight to
// Fn. The assertion below catches a differing count, but not two names swapped.
enum class Fn : quint8 { Iif, InList, Between, Mod, Int, Day, Month, Year, Str, Val, Abs, Lower, Sqr, Allt, Upper };
static_assert(std::size(kFunctionNames) == size_t(Fn::Upper) + 1);

// Recursive descent over the precedence levels, emitting code as it goes and
// typing every operand; the nesting bound keeps the recursion shallow.
class Parser {
public:
    Parser(const QString& text, const FormulaNames& names, FormulaProgram* p)
        : m_lexer(text, names)
        , m_names(names)
        , m_p(p)
    {
    }

    bool run()
    {
        if (!advance())
            return false;
        ValueType t;
        if (!orExpr(&t))
            return false;
        // A complete expression must use up the whole text: in `1 2` the parser stops in front of
        // the 2 and reports it as surplus.
        if (m_tok.kind != Tok::End)
            return syntax(QStringLiteral("第 %1 个字符处多出了内容").arg(m_tok.pos));
        m_p->type = t;
        return true;
    }

private:
    bool advance() { return m_lexer.next(&m_tok, &m_p->error); }

    // Keeps the first error, since the innermost failure, which may come from the lexer, is more
    // exact than what a caller adds while unwinding. It returns false so that callers can fail and
    // return in one statement.
    bool fail(FormulaFailure f, const QString& text)
    {
        if (!m_p->error)
            m_p->error = makeError(f, text);
        return false;
    }
    bool syntax(const QString& text) { return fail(FormulaFailure::Syntax, text); }
    bool mismatch(const QString& what)
    {
        return fail(FormulaFailure::TypeMismatch, what + QStringLiteral("的数据类型不一致"));
    }

    // `stackChange` is the net effect of the instruction on the stack depth. The highest depth
    // reached goes into maxStack, so a wrong value here makes the recorded stack size wrong.
    void put(Op op, int arg = 0, int stackChange = 0)
    {
        // Each run of these makes one text that must stay where it is until the end.
        if (op == Op::Concat || op == Op::Str || op == Op::Lower || op == Op::Upper || op == Op::Allt)
            ++m_p->textOps;
        m_p->code.append(Instr { op, arg });
        m_depth += stackChange;
        if (m_depth > m_p->maxStack)
            m_p->maxStack = m_depth;
    }
    int here() const { return int(m_p->code.size()); }

    // A binary op whose right operand was a single push (a literal or a
    // name) takes it directly: one instruction less to run, no stack traffic.
    void putBinary(Op op, int arg, int rightStart)
    {
        // For `a + 5` the left push is instruction 0 and the right one instruction 1, so
        // rightStart is 1 and here() is 2: the push is removed and Add carries its argument, with
        // 1 marking a constant and 2 a name. In `a * (b + 1)` the right side takes two
        // instructions and goes through the stack. A jump that ends the left operand points at
        // rightStart, where the merged instruction now stands, so no target has to move.
        if (here() == rightStart + 1) {
            const Instr push = m_p->code.last();
            if (push.op == Op::PushConst || push.op == Op::PushRef) {
                m_p->code.removeLast();
                // Takes back the depth counted for the removed push. maxStack keeps its higher
                // value, so `a + 5` records 2 although the merged code needs 1.
                m_depth -= 1;
                m_p->code.append(Instr { op, arg, push.arg, quint8(push.op == Op::PushConst ? 1 : 2) });
                return;
            }
        }
        put(op, arg, -1);
    }
    // Points an earlier jump at the next instruction to be emitted, so it must be called just
    // before the code the jump should reach.
    void patch(int at) { m_p->code[at].arg = here(); }

    // Counts the parentheses, calls and minus signs still open; a long chain such as 1+1+1 is read
    // by a loop and adds none. Failing paths skip leave(), which has no effect because a failure
    // ends the whole parse.
    bool enter()
    {
        if (++m_nesting > kMaxNesting)
            return fail(FormulaFailure::TooDeep, QStringLiteral("公式嵌套超过 %1 层").arg(kMaxNesting));
        return true;
    }
    void leave() { --m_nesting; }

    bool isWord(const char* w) const { return m_tok.kind == Tok::Ident && asciiEqualsNoCase(m_tok.text, w); }

    // `or` binds loosest and takes and-chains as operands, so `a or b and c` reads as a or (b and
    // c).
    bool orExpr(ValueType* t) { return logicalChain(t, "or", Op::JumpIfTrueOrPop, &Parser::andExpr); }
    bool andExpr(ValueType* t) { return logicalChain(t, "and", Op::JumpIfFalseOrPop, &Parser::compareExpr); }

    // "a or b or c", "a and b": logical operands; the jump skips the right
    // operand once the left one decides the result.
    bool logicalChain(ValueType* t, const char* word, Op jump, bool (Parser::*operand)(ValueType*))
    {
        if (!(this->*operand)(t))
            return false;
        const QString what = QString::fromLatin1(word) + QLatin1Char(' ');
        while (isWord(word)) {
            // Tested only when the operator really follows. Without one, an operand of another
            // type, such as a number, passes through with its type unchanged.
            if (*t != ValueType::Logical)
                return mismatch(what);
            if (!advance())
                return false;
            const int at = here();
            // The -1 describes the path that does not jump: the left value is popped and the right
            // operand pushes its own. On a jump the left value stays as the result, so both paths
            // meet with one value on the stack.
            put(jump, 0, -1);
            ValueType r;
            if (!(this->*operand)(&r))
                return false;
            if (r != ValueType::Logical)
                return mismatch(what);
            // In `a or b or c` the first jump lands on the second one, which finds the same true
            // value and jumps on to the end.
            patch(at);
        }
        return true;
    }

    static bool comparable(ValueType t)
    {
        return t == ValueType::Number || t == ValueType::Text || t == ValueType::Date;
    }

    // The loop also reads a chain such as `1 < 2 < 3`, but the first result is Logical, which is
    // not comparable, so the chain ends as a type mismatch.
    bool compareExpr(ValueType* t)
    {
        if (!addExpr(t))
            return false;
        for (;;) {
            int cmp;
            QString sign;
            switch (m_tok.kind) {
            case Tok::Eq:
                cmp = CmpEq, sign = QStringLiteral("=");
                break;
            case Tok::Ne:
                cmp = CmpNe, sign = QStringLiteral("<>");
                break;
            case Tok::Lt:
                cmp = CmpLt, sign = QStringLiteral("<");
                break;
            case Tok::Gt:
                cmp = CmpGt, sign = QStringLiteral(">");
                break;
            case Tok::Le:
                cmp = CmpLe, sign = QStringLiteral("<=");
                break;
            case Tok::Ge:
                cmp = CmpGe, sign = QStringLiteral(">=");
                break;
            default:
                return true;
            }
            if (!advance())
                return false;
            const int right = here();
            ValueType r;
            if (!addExpr(&r))
                return false;
            if (*t != r || !comparable(r))
                return mismatch(QStringLiteral("比较 %1 ").arg(sign));
            // One argument carries both facts: the comparison in the low four bits and the operand
            // type above them. A comparison numbered 2 on a type numbered 1 would give 18.
            putBinary(Op::Compare, cmp | (int(r) << 4), right);
            *t = ValueType::Logical;
        }
    }

    // Looping over the operators groups them from the left, so `10 - 3 - 2` gives 5 and not 9.
    bool addExpr(ValueType* t)
    {
        if (!mulExpr(t))
            return false;
        while (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus) {
            const bool plus = m_tok.kind == Tok::Plus;
            if (!advance())
                return false;
            const int right = here();
            ValueType r;
            if (!mulExpr(&r))
                return false;
            // Plus also joins two texts, while minus takes numbers only. A mixed pair such as a
            // number and a text is refused, not converted; str() or val() has to be written out.
            if (plus && *t == ValueType::Text && r == ValueType::Text) {
                put(Op::Concat, 0, -1);
            } else if (*t == ValueType::Number && r == ValueType::Number) {
                putBinary(plus ? Op::Add : Op::Sub, 0, right);
            } else {
                return mismatch(plus ? QStringLiteral("运算符 + ") : QStringLiteral("运算符 - "));
            }
        }
        return true;
    }

    // Sits one level tighter than addExpr(), so `2 + 3 * 4` multiplies first. Only types are
    // checked here; the value of a divisor is not known until the formula runs.
    bool mulExpr(ValueType* t)
    {
        if (!unary(t))
            return false;
        while (m_tok.kind == Tok::Star || m_tok.kind == Tok::Slash) {
            const bool star = m_tok.kind == Tok::Star;
            if (!advance())
                return false;
            const int right = here();
            ValueType r;
            if (!unary(&r))
                return false;
            if (*t != ValueType::Number || r != ValueType::Number)
                return mismatch(star ? QStringLiteral("运算符 * ") : QStringLiteral("运算符 / "));
            putBinary(star ? Op::Mul : Op::Div, 0, right);
        }
        return true;
    }

    bool unary(ValueType* t)
    {
        if (m_tok.kind != Tok::Minus)
            return primary(t);
        // Each minus sign recurses once and so counts as a nesting level, which bounds a text made
        // of minus signs. `-5` becomes a push and a Neg, so in `a * -5` the right operand is not
        // merged by putBinary().
        if (!enter() || !advance())
            return false;
        if (!unary(t))
            return false;
        if (*t != ValueType::Number)
            return mismatch(QStringLiteral("负号 "));
        put(Op::Neg);
        leave();
        return true;
    }

    void pushConst(const FormulaValue& v)
    {
        // Each literal gets its own entry, even when an equal one exists; the instruction carries
        // its index.
        m_p->constants.append(v);
        put(Op::PushConst, int(m_p->constants.size() - 1), +1);
    }

    bool primary(ValueType* t)
    {
        switch (m_tok.kind) {
        case Tok::Number:
            // The value must be stored before advance(), which overwrites m_tok with the next
            // token.
            pushConst(FormulaValue::ofNumber(m_tok.number));
            *t = ValueType::Number;
            return advance();
        case Tok::Text:
            pushConst(FormulaValue::ofText(m_tok.text));
            *t = ValueType::Text;
            return advance();
        case Tok::Date:
            pushConst(FormulaValue::ofDate(m_tok.date));
            *t = ValueType::Date;
            return advance();
        case Tok::Logical:
            pushConst(FormulaValue::ofLogical(m_tok.logical));
            *t = ValueType::Logical;
            return advance();
        case Tok::LParen: {
            if (!enter() || !advance())
                return false;
            // Inside parentheses the reading starts again at the loosest level. The parentheses
            // themselves emit no code; they only steer the order.
            if (!orExpr(t))
                return false;
            if (m_tok.kind != Tok::RParen)
                return syntax(QStringLiteral("第 %1 个字符处缺少右括号").arg(m_tok.pos));
            leave();
            return advance();
        }
        case Tok::Ident:
            return identifier(t);
        case Tok::End:
            return syntax(QStringLiteral("公式不完整"));
        default:
            return syntax(QStringLiteral("第 %1 个字符处缺少运算的数据").arg(m_tok.pos));
        }
    }

    bool identifier(ValueType* t)
    {
        // The word is copied because advance() overwrites m_tok, and only the next token tells
        // what it is: a "(" makes it a function call, anything else a name to look up.
        const Token word = m_tok;
        if (!advance())
            return false;
        if (m_tok.kind == Tok::LParen)
            return call(word, t);
        // Catches an operator word where an operand should stand, as in `a or or b`. It comes
        // before the lookup, so an entry named `and` or `or` cannot be used in a formula.
        if (asciiEqualsNoCase(word.text, "and") || asciiEqualsNoCase(word.text, "or"))
            return syntax(QStringLiteral("第 %1 个字符处的 %2 前面缺少运算的数据").arg(word.pos).arg(word.text));
        const int entry = m_names.indexOf(word.text);
        if (entry < 0) {
            fail(FormulaFailure::UnknownName, QStringLiteral("“%1”不是可用的项目名称").arg(word.text));
            m_p->error.subject = word.text;
            return false;
        }
        // Slots number the entries by first use and a repeated name reuses its slot: `a + b * a`
        // uses slots 0, 1 and 0, and the caller supplies two values. The three reference lists
        // grow together, so one slot is valid in all of them.
        int slot = int(m_p->references.indexOf(entry));
        if (slot < 0) {
            slot = int(m_p->references.size());
            m_p->references.append(entry);
            m_p->referenceTypes.append(m_names.at(entry).type);
            m_p->referenceNames.append(m_names.at(entry).name);
            if (m_names.at(entry).sheet)
                m_p->readsSheet = true;
        }
        put(Op::PushRef, slot, +1);
        *t = m_names.at(entry).type;
        return true;
    }

    bool expect(Tok kind, const QString& fn)
    {
        if (m_tok.kind == kind)
            return advance();
        // A comma or right parenthesis in the wrong place means too many or too few arguments, so
        // `iif(a = 1, 2)` fails at its ")" as a wrong count and not as a syntax error.
        if (m_tok.kind == Tok::Comma || m_tok.kind == Tok::RParen)
            return fail(FormulaFailure::ArgumentCount, QStringLiteral("函数 %1 的参数个数不对").arg(fn));
        return syntax(QStringLiteral("第 %1 个字符处应为%2")
                          .arg(m_tok.pos)
                          .arg(kind == Tok::Comma ? QStringLiteral("逗号") : QStringLiteral("右括号")));
    }

    bool call(const Token& word, ValueType* t)
    {
        const int index = functionIndex(word.text);
        if (index < 0)
            return fail(FormulaFailure::UnknownFunction, QStringLiteral("“%1”不是可用的函数").arg(word.text));
        const Fn which = Fn(index);
        const QString fn = QString::fromLatin1(kFunctionNames[index]);
        if (!enter() || !advance()) // past "("
            return false;
        // iif is compiled here because its jumps must stand between its arguments; the other
        // functions have all their arguments on the stack before their instruction runs.
        if (which == Fn::Iif) {
            ValueType c, a, b;
            if (!orExpr(&c))
                return false;
            if (c != ValueType::Logical)
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 iif 的条件不是逻辑值"));
            if (!expect(Tok::Comma, fn))
                return false;
            // The code runs: condition, jump to the else part if false, first value, jump to the
            // end, second value. Each jump is emitted with target 0 and patched once its
            // destination is reached.
            const int toElse = here();
            put(Op::JumpIfFalsePop, 0, -1);
            if (!orExpr(&a) || !expect(Tok::Comma, fn))
                return false;
            const int toEnd = here();
            put(Op::Jump, 0, -1); // the else branch pushes its own value
            patch(toElse);
            if (!orExpr(&b) || !expect(Tok::RParen, fn))
                return false;
            patch(toEnd);
            // The type of a formula is fixed before it runs, so both branches must give the same
            // one whichever is chosen later.
            if (a != b)
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 iif 的两个结果的数据类型不一致"));
            *t = a;
            leave();
            return true;
        }
        QVarLengthArray<ValueType, 8> args;
        // An empty list is let through, so `day()` is reported by typeCall() as a wrong number of
        // arguments.
        if (m_tok.kind != Tok::RParen) {
            for (;;) {
                ValueType a;
                if (!orExpr(&a))
                    return false;
                args.append(a);
                if (m_tok.kind != Tok::Comma)
                    break;
                if (!advance())
                    return false;
            }
        }
        if (m_tok.kind != Tok::RParen)
            return syntax(QStringLiteral("第 %1 个字符处应为逗号或右括号").arg(m_tok.pos));
        if (!advance())
            return false;
        leave();
        return typeCall(which, fn, args, t);
    }

    // The code of the arguments is already emitted, in order. What remains is to check their
    // number and types and emit one instruction that replaces n values by one, hence a stack
    // change of 1 - n: inlist with four arguments lowers the depth by 3, between by 2 and mod by
    // 1.
    bool typeCall(Fn fn, const QString& name, const QVarLengthArray<ValueType, 8>& args, ValueType* t)
    {
        const int n = int(args.size());
        auto count = [&](int want) {
            return n == want || fail(FormulaFailure::ArgumentCount, QStringLiteral("函数 %1 的参数个数不对").arg(name));
        };
        auto argType = [&](ValueType want) {
            for (ValueType a : args) {
                if (a != want)
                    return fail(
                        FormulaFailure::TypeMismatch, QStringLiteral("函数 %1 的参数应为%2").arg(name, typeWord(want)));
            }
            return true;
        };
        // Serves the functions of one argument: the result takes the argument's place, so the
        // depth does not change.
        auto simple = [&](Op op, ValueType in, ValueType out) {
            if (!count(1) || !argType(in))
                return false;
            put(op);
            *t = out;
            return true;
        };
        switch (fn) {
        case Fn::Iif:
            return false; // read by call()
        case Fn::InList: {
            if (n < 2)
                return fail(FormulaFailure::ArgumentCount, QStringLiteral("函数 inlist 的参数个数不对"));
            if (!comparable(args[0]) || !argType(args[0]))
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 inlist 的参数的数据类型不一致"));
            put(Op::InList, (n - 1) | (int(args[0]) << 8), -(n - 1));
            *t = ValueType::Logical;
            return true;
        }
        case Fn::Between:
            if (!count(3))
                return false;
            if (!comparable(args[0]) || !argType(args[0]))
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 between 的参数的数据类型不一致"));
            put(Op::Between, int(args[0]), -2);
            *t = ValueType::Logical;
            return true;
        case Fn::Mod:
            if (!count(2) || !argType(ValueType::Number))
                return false;
            put(Op::Mod, 0, -1);
            *t = ValueType::Number;
            return true;
        case Fn::Int:
            return simple(Op::Int, ValueType::Number, ValueType::Number);
        case Fn::Day:
            return simple(Op::Day, ValueType::Date, ValueType::Number);
        case Fn::Month:
            return simple(Op::Month, ValueType::Date, ValueType::Number);
        case Fn::Year:
            return simple(Op::Year, ValueType::Date, ValueType::Number);
        case Fn::Str:
            return simple(Op::Str, ValueType::Number, ValueType::Text);
        case Fn::Val:
            return simple(Op::Val, ValueType::Text, ValueType::Number);
        case Fn::Abs:
            return simple(Op::Abs, ValueType::Number, ValueType::Number);
        case Fn::Lower:
            return simple(Op::Lower, ValueType::Text, ValueType::Text);
        case Fn::Sqr:
            return simple(Op::Sqr, ValueType::Number, ValueType::Number);
        case Fn::Allt:
            return simple(Op::Allt, ValueType::Text, ValueType::Text);
        case Fn::Upper:
            return simple(Op::Upper, ValueType::Text, ValueType::Text);
        }
        return false;
    }

    Lexer m_lexer;
    const FormulaNames& m_names;
    FormulaProgram* m_p;
    // The next token not yet used. A grammar method starts with its own first token here and stops
    // at the first one it does not take.
    Token m_tok;
    int m_nesting = 0;
    // Stack depth after the last instruction emitted, tracked without running anything. A complete
    // formula ends at 1, its result.
    int m_depth = 0;
};

} // namespace

// `p` should be a new program: the parser appends to its lists, and an error already set in it
// would make the call fail. The length is tested on the untrimmed text, so blanks around the
// formula count.
bool compileFormula(const QString& text, const FormulaNames& names, FormulaProgram* p)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        p->error = makeError(FormulaFailure::LineBreak, QStringLiteral("公式中不能有回车换行"));
    } else if (text.size() > kMaxFormulaLength) {
        p->error = makeError(FormulaFailure::TooLong, QStringLiteral("公式超过 %1 个字符").arg(kMaxFormulaLength));
    } else if (trimBlanks(text).isEmpty()) {
        p->error = makeError(FormulaFailure::Empty, QStringLiteral("公式为空"));
    } else {
        Parser parser(text, names, p);
        // Callers judge the program by its error alone, so a failed parse must not end without
        // one.
        if (!parser.run() && !p->error)
            p->error = makeError(FormulaFailure::Syntax, QStringLiteral("公式无法识别"));
    }
    if (p->error) {
        // A half-built program may contain jumps whose targets were never patched, so its code
        // must not remain.
        p->code.clear();
        p->constants.clear();
        return false;
    }
    return true;
}

} // namespace payroll::detail
