#include "payroll/formulalexer.h"

namespace payroll::detail {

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

int functionIndex(const QString& word)
{
    for (int i = 0; i < int(std::size(kFunctionNames)); ++i) {
        if (asciiEqualsNoCase(word, kFunctionNames[i]))
            return i;
    }
    return -1;
}

Lexer::Lexer(const QString& text)
    : m_chars(text.toUcs4())
{
}

bool Lexer::next(Token* t, FormulaError* error)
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

QString Lexer::chars(qsizetype start, qsizetype count) const
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(m_chars.constData()) + start, count);
}

bool Lexer::unexpected(FormulaError* error)
{
    *error
        = makeError(FormulaFailure::Syntax, QStringLiteral("第 %1 个字符“%2”无法识别").arg(m_i + 1).arg(chars(m_i, 1)));
    return false;
}

// An identifier is a maximal run of letters, digits and "_"; a run of
// digits alone (with a fractional part) is a number.
bool Lexer::word(Token* t, FormulaError* error)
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
        qsizetype e = start;
        while (e < m_chars.size() && isIdentChar(m_chars[e]))
            ++e;
        *error = makeError(FormulaFailure::Syntax,
            QStringLiteral("第 %1 个字符起的“%2”不是数字也不是名称").arg(start + 1).arg(chars(start, e - start)));
        return false;
    }
    t->kind = Tok::Ident;
    t->text = chars(start, m_i - start);
    return true;
}

// Digits with at most one decimal point, the number exactly as typed.
bool Lexer::number(Token* t, FormulaError* error)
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
        *error = makeError(FormulaFailure::Overflow, QStringLiteral("数字 %1 超出范围").arg(digits.left(40)));
        return false;
    }
    t->kind = Tok::Number;
    t->number = *d;
    return true;
}

bool Lexer::textLiteral(Token* t, FormulaError* error)
{
    const qsizetype start = ++m_i;
    while (m_i < m_chars.size() && m_chars[m_i] != U'"')
        ++m_i;
    if (m_i >= m_chars.size()) {
        *error = makeError(FormulaFailure::Syntax, QStringLiteral("第 %1 个字符起的字符串缺少结尾的引号").arg(start));
        return false;
    }
    t->kind = Tok::Text;
    t->text = chars(start, m_i - start);
    ++m_i;
    return true;
}

// {yyyy/mm/dd}
bool Lexer::dateLiteral(Token* t, FormulaError* error)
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

} // namespace payroll::detail
