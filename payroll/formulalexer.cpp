/*
 * Cuts a formula into tokens, one for each call of next(), which skips blanks, looks at the first
 * character and leaves words, numbers, texts and dates to a reader of their own. They share one
 * cursor, m_i, and a successful read leaves it just past the token. A run of letters and digits
 * may hold several words: the first is returned and the rest is read afresh by the next call. The
 * text is held as whole code points, so positions in messages count characters and not UTF-16
 * units.
 */
#include "payroll/formulalexer.h"

#include <cstring>

namespace payroll::detail {

bool isBlankChar(char32_t c)
{
    return c == U' ' || c == U'\t';
}

// ASCII digits only, since dateLiteral() gets a digit's value by subtracting '0'. A full-width
// digit is neither digit nor letter here, so no token can begin with one.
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

// Only A to Z of `a` are folded; an upper-case letter in `b` would never match. The size test at
// the end turns away a longer `a`: "android" agrees with "and" for three characters but is not
// equal to it.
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

namespace {

constexpr const char* kKeywords[] = { "and", "or" };

} // namespace

// The text is copied, but `names` is kept by reference and must outlive the lexer.
Lexer::Lexer(const QString& text, const FormulaNames& names)
    : m_chars(text.toUcs4())
    , m_names(names)
{
}

// After a failure the token still has the kind End it was reset to, so a caller must test the
// returned value, not the kind alone.
bool Lexer::next(Token* t, FormulaError* error)
{
    while (m_i < m_chars.size() && isBlankChar(m_chars[m_i]))
        ++m_i;
    *t = Token();
    t->pos = int(m_i) + 1;
    // The cursor stays where it is, so further calls give End again.
    if (m_i >= m_chars.size()) {
        t->kind = Tok::End;
        return true;
    }
    const char32_t c = m_chars[m_i];
    if (isDigitChar(c))
        return number(t, error);
    if (isLetterChar(c))
        return word(t);
    if (c == U'.') {
        // A logical needs both points. ".T" without the second one goes on to unexpected(), as no
        // digit follows its first point.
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
        // Back onto the character, because unexpected() reports the one at m_i.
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

// A word is a run of letters, digits and "_" that begins with a letter.
bool Lexer::word(Token* t)
{
    const qsizetype start = m_i;
    qsizetype end = start;
    while (end < m_chars.size() && isIdentChar(m_chars[end]))
        ++end;
    // The run may be cut short here, and what is left begins the next token. Keywords come out as
    // Ident too, so telling "and" from a name is left to the caller.
    const qsizetype length = wordLength(start, end);
    m_i = start + length;
    t->kind = Tok::Ident;
    t->text = chars(start, length);
    return true;
}

bool Lexer::knownWord(qsizetype start, qsizetype end) const
{
    const QString w = chars(start, end - start);
    return m_names.indexOf(w) >= 0 || functionIndex(w) >= 0;
}

// Matches a beginning, not a whole word: for "order" it gives 2, the length of "or". Callers
// therefore compare the length with the run's or check that the rest reads.
qsizetype Lexer::keywordAt(qsizetype at, qsizetype end) const
{
    for (const char* k : kKeywords) {
        const qsizetype n = qsizetype(std::strlen(k));
        if (at + n <= end && asciiEqualsNoCase(chars(at, n), k))
            return n;
    }
    return 0;
}

// The length of the first piece of [start, end) read as names, functions
// and keywords, never two names or functions side by side; 0 when it does
// not read so.
qsizetype Lexer::firstPiece(qsizetype start, qsizetype end, bool afterWord) const
{
    // A keyword counts only if the rest of the run reads as well; otherwise the same characters
    // are tried as a name below. Behind a keyword `afterWord` is false again, so a name may
    // follow.
    if (const qsizetype n = keywordAt(start, end); n > 0 && (start + n == end || firstPiece(start + n, end, false) > 0))
        return n;
    if (afterWord)
        return 0;
    // The longest candidate comes first, a shorter one only when the rest does not read. With 基本工资
    // a known name, "基本工资and" gets down to c = start + 4, the inner call finds "and" reaching the
    // end, and 4 is returned.
    for (qsizetype c = end; c > start; --c) {
        if (knownWord(start, c) && (c == end || firstPiece(c, end, true) > 0))
            return c - start;
    }
    return 0;
}

// The length of the word that begins the run [start, end). A run that is a
// name, a function or a keyword is one word, and so is a run that reads no
// other way. Since blanks between elements are optional, any other run is
// read as names and functions joined by "and" and "or" where it can be:
// "基本工资and" is 基本工资 and "and".
qsizetype Lexer::wordLength(qsizetype start, qsizetype end) const
{
    // Bounds the backtracking of firstPiece(), which may try a great many splits; a longer run
    // stays one word.
    constexpr qsizetype kLongestSplit = 64;
    const qsizetype whole = end - start;
    if (knownWord(start, end) || keywordAt(start, end) == whole || whole > kLongestSplit)
        return whole;
    const qsizetype first = firstPiece(start, end, false);
    return first > 0 ? first : whole;
}

// Digits with at most one decimal point, the number exactly as typed. A
// letter after it begins the next element.
bool Lexer::number(Token* t, FormulaError* error)
{
    const qsizetype start = m_i;
    // Reads nothing for ".5", where next() has already seen the digit after the point. "1.2.3"
    // stops at the second point and gives 1.2, then .3 as the next token.
    while (m_i < m_chars.size() && isDigitChar(m_chars[m_i]))
        ++m_i;
    if (m_i < m_chars.size() && m_chars[m_i] == U'.') {
        ++m_i;
        while (m_i < m_chars.size() && isDigitChar(m_chars[m_i]))
            ++m_i;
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
    // The index just after the opening quote is also the 1-based position of that quote, so the
    // message uses `start` without adding 1. There is no escape: the next quote ends the text.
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
    // Takes one to `maxDigits` digits and leaves any further one to the next step, which then
    // fails: in {2024/123/1} the month takes 12 and slash() meets the 3.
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
    // Blanks may stand only just inside the braces, not around the slashes. The first step that
    // fails stops the chain.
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
