#include "payroll/formula.h"

#include <QVarLengthArray>

#include <string>

namespace payroll {

// ---- values and names ----

FormulaValue FormulaValue::ofNumber(Decimal d)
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

namespace {

// ---- characters ----

bool isBlankChar(char32_t c)
{
    return c == U' ' || c == U'\t';
}

bool isDigitChar(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isLetterChar(char32_t c)
{
    return c == U'_' || QChar::isLetter(c);
}

bool isIdentChar(char32_t c)
{
    return isLetterChar(c) || isDigitChar(c);
}

bool asciiEqualsNoCase(const QString& a, const char* b)
{
    qsizetype i = 0;
    for (; b[i]; ++i) {
        if (i >= a.size())
            return false;
        char16_t c = a.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(b[i]))
            return false;
    }
    return i == a.size();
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

FormulaError makeError(FormulaFailure f, const QString& text)
{
    return FormulaError { f, text, QString() };
}

// ---- tokens ----

enum class Tok : quint8 {
    End,
    Number,
    Text,
    Date,
    Logical,
    Ident,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0; // 1-based character position, for messages
    Decimal number;
    QString text;
    QDate date;
    bool logical = false;
};

class Lexer {
public:
    explicit Lexer(const QString& text)
        : m_chars(text.toUcs4())
    {
    }

    // Reads the next token; false with `error` set when the text does not read.
    bool next(Token* t, FormulaError* error)
    {
        while (m_i < m_chars.size() && isBlankChar(m_chars[m_i]))
            ++m_i;
        *t = Token();
        t->pos = int(m_i) + 1;
        if (m_i >= m_chars.size()) {
            t->kind = Tok::End;
            return true;
        }
        const char32_t c = m_chars[m_i];
        if (isIdentChar(c))
            return word(t, error);
        if (c == U'.') {
            if (m_i + 2 < m_chars.size() && m_chars[m_i + 2] == U'.') {
                const char32_t l = m_chars[m_i + 1];
                if (l == U'T' || l == U't' || l == U'F' || l == U'f') {
                    t->kind = Tok::Logical;
                    t->logical = l == U'T' || l == U't';
                    m_i += 3;
                    return true;
                }
            }
            if (m_i + 1 < m_chars.size() && isDigitChar(m_chars[m_i + 1]))
                return number(t, error);
            return unexpected(error);
        }
        if (c == U'"')
            return textLiteral(t, error);
        if (c == U'{')
            return dateLiteral(t, error);
        ++m_i;
        switch (c) {
        case U'(':
            t->kind = Tok::LParen;
            return true;
        case U')':
            t->kind = Tok::RParen;
            return true;
        case U',':
            t->kind = Tok::Comma;
            return true;
        case U'+':
            t->kind = Tok::Plus;
            return true;
        case U'-':
            t->kind = Tok::Minus;
            return true;
        case U'*':
            t->kind = Tok::Star;
            return true;
        case U'/':
            t->kind = Tok::Slash;
            return true;
        case U'=':
            t->kind = Tok::Eq;
            return true;
        case U'<':
            if (m_i < m_chars.size() && m_chars[m_i] == U'>') {
                ++m_i;
                t->kind = Tok::Ne;
            } else if (m_i < m_chars.size() && m_chars[m_i] == U'=') {
                ++m_i;
                t->kind = Tok::Le;
            } else {
                t->kind = Tok::Lt;
            }
            return true;
        case U'>':
            if (m_i < m_chars.size() && m_chars[m_i] == U'=') {
                ++m_i;
                t->kind = Tok::Ge;
            } else {
                t->kind = Tok::Gt;
            }
            return true;
        default:
            --m_i;
            return unexpected(error);
        }
    }

private:
    QString chars(qsizetype start, qsizetype count) const
    {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(m_chars.constData()) + start, count);
    }

    bool unexpected(FormulaError* error)
    {
        *error = makeError(
            FormulaFailure::Syntax, QStringLiteral("第 %1 个字符“%2”无法识别").arg(m_i + 1).arg(chars(m_i, 1)));
        return false;
    }

    // An identifier is a maximal run of letters, digits and "_"; a run of
    // digits alone (with a fractional part) is a number.
    bool word(Token* t, FormulaError* error)
    {
        const qsizetype start = m_i;
        bool digitsOnly = true;
        while (m_i < m_chars.size() && isIdentChar(m_chars[m_i])) {
            digitsOnly = digitsOnly && isDigitChar(m_chars[m_i]);
            ++m_i;
        }
        if (digitsOnly) {
            m_i = start;
            return number(t, error);
        }
        if (isDigitChar(m_chars[start])) {
            m_i = start;
            *error = makeError(FormulaFailure::Syntax,
                QStringLiteral("第 %1 个字符起的“%2”不是数字也不是名称").arg(start + 1).arg(runText(start)));
            return false;
        }
        t->kind = Tok::Ident;
        t->text = chars(start, m_i - start);
        return true;
    }

    QString runText(qsizetype start) const
    {
        qsizetype e = start;
        while (e < m_chars.size() && isIdentChar(m_chars[e]))
            ++e;
        return chars(start, e - start);
    }

    bool number(Token* t, FormulaError* error)
    {
        const qsizetype start = m_i;
        while (m_i < m_chars.size() && isDigitChar(m_chars[m_i]))
            ++m_i;
        if (m_i < m_chars.size() && m_chars[m_i] == U'.') {
            ++m_i;
            while (m_i < m_chars.size() && isDigitChar(m_chars[m_i]))
                ++m_i;
        }
        if (m_i < m_chars.size() && isIdentChar(m_chars[m_i])) {
            *error = makeError(FormulaFailure::Syntax, QStringLiteral("第 %1 个字符起的数字写法不对").arg(start + 1));
            return false;
        }
        const QString digits = chars(start, m_i - start);
        const std::optional<Decimal> d = Decimal::parse(digits);
        if (!d) {
            *error = makeError(FormulaFailure::Overflow, QStringLiteral("数字 %1 超出范围").arg(digits));
            return false;
        }
        t->kind = Tok::Number;
        t->number = *d;
        return true;
    }

    bool textLiteral(Token* t, FormulaError* error)
    {
        const qsizetype start = ++m_i;
        while (m_i < m_chars.size() && m_chars[m_i] != U'"')
            ++m_i;
        if (m_i >= m_chars.size()) {
            *error
                = makeError(FormulaFailure::Syntax, QStringLiteral("第 %1 个字符起的字符串缺少结尾的引号").arg(start));
            return false;
        }
        t->kind = Tok::Text;
        t->text = chars(start, m_i - start);
        ++m_i;
        return true;
    }

    // {yyyy/mm/dd}
    bool dateLiteral(Token* t, FormulaError* error)
    {
        const qsizetype start = m_i++;
        auto skipBlanks = [&] {
            while (m_i < m_chars.size() && isBlankChar(m_chars[m_i]))
                ++m_i;
        };
        auto part = [&](int maxDigits, int* out) {
            int n = 0, v = 0;
            while (m_i < m_chars.size() && isDigitChar(m_chars[m_i]) && n < maxDigits) {
                v = v * 10 + int(m_chars[m_i] - U'0');
                ++m_i;
                ++n;
            }
            *out = v;
            return n > 0;
        };
        auto slash = [&] {
            if (m_i < m_chars.size() && m_chars[m_i] == U'/') {
                ++m_i;
                return true;
            }
            return false;
        };
        int y = 0, mo = 0, d = 0;
        skipBlanks();
        bool ok = part(4, &y) && slash() && part(2, &mo) && slash() && part(2, &d);
        skipBlanks();
        ok = ok && m_i < m_chars.size() && m_chars[m_i] == U'}';
        const QDate date(y, mo, d);
        if (!ok || !date.isValid() || y < 1) {
            *error = makeError(
                FormulaFailure::Syntax, QStringLiteral("第 %1 个字符起的日期不对，日期写作 {年/月/日}").arg(start + 1));
            return false;
        }
        ++m_i;
        t->kind = Tok::Date;
        t->date = date;
        return true;
    }

    QList<uint> m_chars;
    qsizetype m_i = 0;
};

// ---- the program ----

enum class Op : quint8 {
    PushConst,
    PushRef,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Concat,
    Compare, // arg: comparison | type << 4
    JumpIfFalseOrPop, // and: a false left operand is the result
    JumpIfTrueOrPop, // or: a true left operand is the result
    JumpIfFalsePop, // iif
    Jump,
    InList, // arg: count of values after the first | type << 8
    Between, // arg: type
    Mod,
    Int,
    Day,
    Month,
    Year,
    Str,
    Val,
    Abs,
    Lower,
    Sqr,
    Allt,
    Upper,
};

enum Cmp : int { CmpEq, CmpNe, CmpLt, CmpGt, CmpLe, CmpGe };

struct Instr {
    Op op;
    int arg = 0;
    // With `fused`: the right operand comes from here, not from the stack:
    // a constant (fused 1) or a name's value (fused 2).
    int arg2 = 0;
    quint8 fused = 0;
};

enum class Fn : quint8 { Iif, InList, Between, Mod, Int, Day, Month, Year, Str, Val, Abs, Lower, Sqr, Allt, Upper };

struct FnInfo {
    const char* name;
    Fn fn;
};

constexpr FnInfo kFunctions[] = {
    { "iif", Fn::Iif },
    { "inlist", Fn::InList },
    { "between", Fn::Between },
    { "mod", Fn::Mod },
    { "int", Fn::Int },
    { "day", Fn::Day },
    { "month", Fn::Month },
    { "year", Fn::Year },
    { "str", Fn::Str },
    { "val", Fn::Val },
    { "abs", Fn::Abs },
    { "lower", Fn::Lower },
    { "sqr", Fn::Sqr },
    { "allt", Fn::Allt },
    { "upper", Fn::Upper },
};

} // namespace

struct Formula::Program {
    FormulaError error;
    ValueType type = ValueType::Number;
    QList<Instr> code;
    QList<FormulaValue> constants;
    QList<int> references;
    QList<ValueType> referenceTypes;
    QList<QString> referenceNames;
    bool readsSheet = false;
    int maxStack = 0;
    int textOps = 0; // ops that make a new text
};

namespace {

// Recursive descent over the precedence levels, emitting code as it goes and
// typing every operand; the nesting bound keeps the recursion shallow.
class Parser {
public:
    Parser(const QString& text, const FormulaNames& names, Formula::Program* p)
        : m_lexer(text)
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
        if (m_tok.kind != Tok::End)
            return syntax(QStringLiteral("第 %1 个字符处多出了内容").arg(m_tok.pos));
        m_p->type = t;
        return true;
    }

private:
    bool advance() { return m_lexer.next(&m_tok, &m_p->error); }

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
        if (here() == rightStart + 1) {
            const Instr push = m_p->code.last();
            if (push.op == Op::PushConst || push.op == Op::PushRef) {
                m_p->code.removeLast();
                m_depth -= 1;
                m_p->code.append(Instr { op, arg, push.arg, quint8(push.op == Op::PushConst ? 1 : 2) });
                return;
            }
        }
        put(op, arg, -1);
    }
    void patch(int at) { m_p->code[at].arg = here(); }

    bool enter()
    {
        if (++m_nesting > kMaxNesting)
            return fail(FormulaFailure::TooDeep, QStringLiteral("公式嵌套超过 %1 层").arg(kMaxNesting));
        return true;
    }
    void leave() { --m_nesting; }

    bool isWord(const char* w) const { return m_tok.kind == Tok::Ident && asciiEqualsNoCase(m_tok.text, w); }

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
            if (*t != ValueType::Logical)
                return mismatch(what);
            if (!advance())
                return false;
            const int at = here();
            put(jump, 0, -1);
            ValueType r;
            if (!(this->*operand)(&r))
                return false;
            if (r != ValueType::Logical)
                return mismatch(what);
            patch(at);
        }
        return true;
    }

    static bool comparable(ValueType t)
    {
        return t == ValueType::Number || t == ValueType::Text || t == ValueType::Date;
    }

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
            putBinary(Op::Compare, cmp | (int(r) << 4), right);
            *t = ValueType::Logical;
        }
    }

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
        m_p->constants.append(v);
        put(Op::PushConst, int(m_p->constants.size() - 1), +1);
    }

    bool primary(ValueType* t)
    {
        switch (m_tok.kind) {
        case Tok::Number:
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
        const Token word = m_tok;
        if (!advance())
            return false;
        if (m_tok.kind == Tok::LParen)
            return call(word, t);
        if (asciiEqualsNoCase(word.text, "and") || asciiEqualsNoCase(word.text, "or"))
            return syntax(QStringLiteral("第 %1 个字符处的 %2 前面缺少运算的数据").arg(word.pos).arg(word.text));
        const int entry = m_names.indexOf(word.text);
        if (entry < 0) {
            fail(FormulaFailure::UnknownName, QStringLiteral("“%1”不是可用的项目名称").arg(word.text));
            m_p->error.subject = word.text;
            return false;
        }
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
        if (m_tok.kind == Tok::Comma || m_tok.kind == Tok::RParen)
            return fail(FormulaFailure::ArgumentCount, QStringLiteral("函数 %1 的参数个数不对").arg(fn));
        return syntax(QStringLiteral("第 %1 个字符处应为%2")
                          .arg(m_tok.pos)
                          .arg(kind == Tok::Comma ? QStringLiteral("逗号") : QStringLiteral("右括号")));
    }

    bool call(const Token& word, ValueType* t)
    {
        const FnInfo* info = nullptr;
        for (const FnInfo& f : kFunctions) {
            if (asciiEqualsNoCase(word.text, f.name))
                info = &f;
        }
        if (!info)
            return fail(FormulaFailure::UnknownFunction, QStringLiteral("“%1”不是可用的函数").arg(word.text));
        const QString fn = QString::fromLatin1(info->name);
        if (!enter() || !advance()) // past "("
            return false;
        if (info->fn == Fn::Iif) {
            ValueType c, a, b;
            if (!orExpr(&c))
                return false;
            if (c != ValueType::Logical)
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 iif 的条件不是逻辑值"));
            if (!expect(Tok::Comma, fn))
                return false;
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
            if (a != b)
                return fail(FormulaFailure::TypeMismatch, QStringLiteral("函数 iif 的两个结果的数据类型不一致"));
            *t = a;
            leave();
            return true;
        }
        QVarLengthArray<ValueType, 8> args;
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
        return typeCall(info->fn, fn, args, t);
    }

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
    Formula::Program* m_p;
    Token m_tok;
    int m_nesting = 0;
    int m_depth = 0;
};

// Text "=": the left text begins with the right one, so trailing blanks of a
// stored field do not matter and an empty right text matches anything.
bool textEquals(const QString& left, const QString& right)
{
    // Code unit by code unit, as startsWith does without a case rule, but
    // without its general machinery: this runs in every iif of a grade.
    return left.size() >= right.size()
        && std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(left.constData()),
               reinterpret_cast<const char16_t*>(right.constData()), size_t(right.size()))
        == 0;
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

} // namespace

// ---- Formula ----

Formula::Formula()
{
    auto p = std::make_shared<Program>();
    p->error = makeError(FormulaFailure::Empty, QStringLiteral("公式为空"));
    m_program = p;
}

Formula::~Formula() = default;
Formula::Formula(const Formula&) = default;
Formula& Formula::operator=(const Formula&) = default;

Formula Formula::compile(const QString& text, const FormulaNames& names)
{
    Formula f;
    auto p = std::make_shared<Program>();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        p->error = makeError(FormulaFailure::LineBreak, QStringLiteral("公式中不能有回车换行"));
    } else if (text.size() > kMaxFormulaLength) {
        p->error = makeError(FormulaFailure::TooLong, QStringLiteral("公式超过 %1 个字符").arg(kMaxFormulaLength));
    } else if (trimBlanks(text).isEmpty()) {
        p->error = makeError(FormulaFailure::Empty, QStringLiteral("公式为空"));
    } else {
        Parser parser(text, names, p.get());
        if (!parser.run() && !p->error)
            p->error = makeError(FormulaFailure::Syntax, QStringLiteral("公式无法识别"));
    }
    if (p->error) {
        p->code.clear();
        p->constants.clear();
    }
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

namespace {

// A value on the machine's stack: plain data, so that pushing and popping
// copy a few words. Texts are not owned: they point into the inputs, the
// program's constants or the texts this run made.
struct Slot {
    Decimal number;
    // The type of every value is known from the program: one field of three.
    union {
        const QString* text;
        qint64 day; // a date as its Julian day
        bool logical;
    };
};

void fillSlot(Slot& s, const FormulaValue& v)
{
    s.number = v.number;
    switch (v.type) {
    case ValueType::Text:
        s.text = &v.text;
        break;
    case ValueType::Date:
        s.day = v.date.toJulianDay();
        break;
    default:
        s.logical = v.logical;
        break;
    }
}

Slot slotOf(const FormulaValue& v)
{
    Slot s;
    fillSlot(s, v);
    return s;
}

int compareSlots(const Slot& a, const Slot& b, ValueType t)
{
    switch (t) {
    case ValueType::Number:
        return a.number.compare(b.number);
    case ValueType::Text: {
        const int c = a.text->compare(*b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::Date:
        return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    case ValueType::Logical:
        return int(a.logical) - int(b.logical);
    }
    return 0;
}

bool equalSlots(const Slot& a, const Slot& b, ValueType t)
{
    return t == ValueType::Text ? textEquals(*a.text, *b.text) : compareSlots(a, b, t) == 0;
}

// The machine's stack. Its depth is known from the program, so an ordinary
// formula's stack is plain memory on the C++ stack: no constructors, no
// allocation, no checks beyond the one that makes room.
class SlotStack {
public:
    explicit SlotStack(qsizetype depth) { reserve(depth); }
    void append(const Slot& s)
    {
        if (m_size == m_capacity)
            reserve(m_capacity * 2 + 8);
        m_base[m_size++] = s;
    }
    // A value pushed straight into its place, without a slot built aside.
    void push(const FormulaValue& v)
    {
        if (m_size == m_capacity)
            reserve(m_capacity * 2 + 8);
        fillSlot(m_base[m_size++], v);
    }
    Slot& last() { return m_base[m_size - 1]; }
    void removeLast() { --m_size; }
    qsizetype size() const { return m_size; }
    Slot& operator[](qsizetype i) { return m_base[i]; }
    void resize(qsizetype n) { m_size = n; }

private:
    static constexpr qsizetype kInline = 32;
    void reserve(qsizetype n)
    {
        if (n <= m_capacity)
            return;
        std::unique_ptr<Slot[]> bigger(new Slot[n]);
        std::copy(m_base, m_base + m_size, bigger.get());
        m_heap = std::move(bigger);
        m_base = m_heap.get();
        m_capacity = n;
    }
    alignas(Slot) unsigned char m_inline[sizeof(Slot) * kInline];
    Slot* m_base = reinterpret_cast<Slot*>(m_inline);
    qsizetype m_capacity = kInline;
    qsizetype m_size = 0;
    std::unique_ptr<Slot[]> m_heap;
};
static_assert(std::is_trivially_copyable_v<Slot>);

} // namespace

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
    const Program& p = *m_program;
    auto failed = [&](FormulaFailure f, const QString& text) {
        if (error)
            *error = makeError(f, text);
        return false;
    };
    if (p.error)
        return failed(p.error.failure, p.error.text);
    if (count != p.references.size())
        return failed(FormulaFailure::BadValue, QStringLiteral("公式所用名称的值不全"));
    for (qsizetype i = 0; i < count; ++i) {
        if (values[i]->type != p.referenceTypes[i])
            return failed(FormulaFailure::BadValue,
                QStringLiteral("“%1”的值不是%2").arg(p.referenceNames[i], typeWord(p.referenceTypes[i])));
    }

    SlotStack stack(p.maxStack + 1);
    // The texts made by this run; reserved for every op that makes one, so
    // that the pointers into it stay valid.
    std::unique_ptr<QString[]> made;
    int madeCount = 0;
    auto make = [&](QString text) -> const QString* {
        if (!made)
            made.reset(new QString[p.textOps]);
        made[madeCount] = std::move(text);
        return &made[madeCount++];
    };
    auto overflow = [&] { return failed(FormulaFailure::Overflow, QStringLiteral("数值溢出")); };
    auto tooLong = [&] {
        return failed(FormulaFailure::TextTooLong, QStringLiteral("字符串超过 %1 个字符").arg(kMaxTextLength));
    };

    const Instr* code = p.code.constData();
    const FormulaValue* constants = p.constants.constData();
    const qsizetype end = p.code.size();
    // The right operand of an arithmetic op: fused into it, or on the stack.
    auto rightNumber = [&](const Instr& in) -> Decimal {
        return in.fused == 1 ? constants[in.arg2].number
            : in.fused == 2  ? values[in.arg2]->number
                             : stack.last().number;
    };
    // Replaces the left operand by `op` of both; false on an overflow.
    auto arithmetic = [&](const Instr& in, auto op) {
        const Decimal b = rightNumber(in);
        if (in.fused == 0)
            stack.removeLast();
        Decimal& a = stack.last().number;
        const std::optional<Decimal> r = op(a, b);
        if (!r)
            return false;
        a = *r;
        return true;
    };
    for (qsizetype pc = 0; pc < end; ++pc) {
        const Instr& in = code[pc];
        switch (in.op) {
        case Op::PushConst:
            stack.push(constants[in.arg]);
            break;
        case Op::PushRef:
            stack.push(*values[in.arg]);
            break;
        case Op::Neg:
            stack.last().number = stack.last().number.negated();
            break;
        // One case per operation, so that each one's arithmetic is inlined
        // on its own and the result stays in registers.
        case Op::Add:
            if (!arithmetic(in, [](Decimal a, Decimal b) { return Decimal::add(a, b); }))
                return overflow();
            break;
        case Op::Sub:
            if (!arithmetic(in, [](Decimal a, Decimal b) { return Decimal::sub(a, b); }))
                return overflow();
            break;
        case Op::Mul:
            if (!arithmetic(in, [](Decimal a, Decimal b) { return Decimal::mul(a, b); }))
                return overflow();
            break;
        case Op::Div:
            if (rightNumber(in).isZero())
                return failed(FormulaFailure::DivisionByZero, QStringLiteral("除数为零"));
            if (!arithmetic(in, [](Decimal a, Decimal b) { return Decimal::div(a, b); }))
                return overflow();
            break;
        case Op::Concat: {
            const QString* b = stack.last().text;
            stack.removeLast();
            const QString* a = stack.last().text;
            if (a->size() + b->size() > kMaxTextLength)
                return tooLong();
            stack.last().text = make(*a + *b);
            break;
        }
        case Op::Compare: {
            const ValueType t = ValueType(in.arg >> 4);
            const int cmp = in.arg & 15;
            Slot b;
            if (in.fused == 1) {
                b = slotOf(constants[in.arg2]);
            } else if (in.fused == 2) {
                b = slotOf(*values[in.arg2]);
            } else {
                b = stack.last();
                stack.removeLast();
            }
            Slot& a = stack.last();
            bool r;
            if (cmp == CmpEq || cmp == CmpNe) {
                r = equalSlots(a, b, t) == (cmp == CmpEq);
            } else {
                const int c = compareSlots(a, b, t);
                r = cmp == CmpLt ? c < 0 : cmp == CmpGt ? c > 0 : cmp == CmpLe ? c <= 0 : c >= 0;
            }
            a.logical = r;
            break;
        }
        case Op::JumpIfFalseOrPop:
            if (!stack.last().logical)
                pc = in.arg - 1;
            else
                stack.removeLast();
            break;
        case Op::JumpIfTrueOrPop:
            if (stack.last().logical)
                pc = in.arg - 1;
            else
                stack.removeLast();
            break;
        case Op::JumpIfFalsePop: {
            const bool c = stack.last().logical;
            stack.removeLast();
            if (!c)
                pc = in.arg - 1;
            break;
        }
        case Op::Jump:
            pc = in.arg - 1;
            break;
        case Op::InList: {
            const int n = in.arg & 0xff;
            const ValueType t = ValueType(in.arg >> 8);
            const qsizetype first = stack.size() - n - 1;
            bool r = false;
            for (qsizetype k = first + 1; k < stack.size() && !r; ++k)
                r = equalSlots(stack[first], stack[k], t);
            stack.resize(first + 1);
            stack.last().logical = r;
            break;
        }
        case Op::Between: {
            const ValueType t = ValueType(in.arg);
            const qsizetype first = stack.size() - 3;
            const bool r = compareSlots(stack[first], stack[first + 1], t) >= 0
                && compareSlots(stack[first], stack[first + 2], t) <= 0;
            stack.resize(first + 1);
            stack.last().logical = r;
            break;
        }
        case Op::Mod: {
            const Decimal b = stack.last().number;
            stack.removeLast();
            if (b.isZero())
                return failed(FormulaFailure::DivisionByZero, QStringLiteral("函数 mod 的除数为零"));
            const std::optional<Decimal> r = Decimal::mod(stack.last().number, b);
            if (!r)
                return overflow();
            stack.last().number = *r;
            break;
        }
        case Op::Int:
            stack.last().number = stack.last().number.truncated();
            break;
        case Op::Day:
        case Op::Month:
        case Op::Year: {
            const QDate d = QDate::fromJulianDay(stack.last().day);
            stack.last().number = Decimal::fromInt(in.op == Op::Day ? d.day()
                    : in.op == Op::Month                            ? d.month()
                                                                    : d.year());
            break;
        }
        case Op::Str:
            stack.last().text = make(stack.last().number.toString());
            break;
        case Op::Val: {
            const QString& t = *stack.last().text;
            const std::optional<Decimal> d = Decimal::parse(t);
            if (!d)
                return failed(
                    FormulaFailure::NotANumber, QStringLiteral("函数 val 的参数“%1”不是数字").arg(t.left(40)));
            stack.last().number = *d;
            break;
        }
        case Op::Abs:
            stack.last().number = stack.last().number.abs();
            break;
        case Op::Lower:
        case Op::Upper: {
            // Changing case can lengthen a text (ß becomes SS).
            QString t = in.op == Op::Lower ? stack.last().text->toLower() : stack.last().text->toUpper();
            if (t.size() > kMaxTextLength)
                return tooLong();
            stack.last().text = make(std::move(t));
            break;
        }
        case Op::Allt:
            stack.last().text = make(trimBlanks(*stack.last().text));
            break;
        case Op::Sqr: {
            const Decimal a = stack.last().number;
            if (a.isNegative())
                return failed(FormulaFailure::NegativeRoot, QStringLiteral("函数 sqr 的参数是负数"));
            const std::optional<Decimal> r = Decimal::sqrt(a);
            if (!r)
                return overflow();
            stack.last().number = *r;
            break;
        }
        }
    }
    // The result is filled in place, each field as a fresh value of its type
    // has it: building a value and moving it over costs more than a short run.
    const Slot& top = stack.last();
    result->type = p.type;
    result->logical = p.type == ValueType::Logical && top.logical;
    result->number = p.type == ValueType::Number ? top.number : Decimal();
    result->date = p.type == ValueType::Date ? QDate::fromJulianDay(top.day) : QDate();
    if (p.type == ValueType::Text)
        result->text = *top.text;
    else
        result->text.clear();
    return true;
}

// ---- the two entry points ----

FormulaResult evalformula(
    const QString& text, const FormulaNames& names, const std::function<FormulaValue(int entry)>& valueOf)
{
    FormulaResult r;
    const Formula f = Formula::compile(text, names);
    if (!f.ok()) {
        r.error = f.error();
        return r;
    }
    QList<FormulaValue> values;
    values.reserve(f.references().size());
    for (int entry : f.references())
        values.append(valueOf(entry));
    r.ok = f.evaluate(values.constData(), values.size(), &r.value, &r.error);
    return r;
}

FormulaCheck checkformula(const QString& text, ValueType expected, const FormulaNames& names, const QString& ownItem)
{
    FormulaCheck check;
    const Formula f = Formula::compile(text, names);
    if (!f.ok()) {
        check.error = f.error();
        return check;
    }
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
    check.readsSheet = check.outcome == CheckOutcome::Accepted && f.readsSheet();
    return check;
}

bool isFormulaName(const QString& name)
{
    const QList<uint> chars = name.toUcs4();
    if (chars.isEmpty() || !isLetterChar(chars.first()))
        return false;
    for (uint c : chars) {
        if (!isIdentChar(c))
            return false;
    }
    return true;
}

const QStringList& formulaFunctions()
{
    static const QStringList names = [] {
        QStringList l;
        for (const FnInfo& f : kFunctions)
            l << QString::fromLatin1(f.name);
        return l;
    }();
    return names;
}

const QList<FunctionHelp>& functionHelp()
{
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
