#pragma once

// The lexer of the salary formula language: a formula text as tokens
// (numbers, texts, dates, logicals, words, operators). Callers include
// payroll/formula.h.

#include "payroll/formulavalues.h"

#include <QList>
#include <QString>

namespace payroll::detail {

bool isBlankChar(char32_t c); // spaces and tabs
bool isDigitChar(char32_t c);
bool isLetterChar(char32_t c); // letters (Chinese characters among them) and "_"
bool isIdentChar(char32_t c);
// `a` is the ASCII word `b` (lower case) in any mix of cases.
bool asciiEqualsNoCase(const QString& a, const char* b);

// The fifteen functions, in the order the formula screens list them.
inline constexpr const char* kFunctionNames[] = { "iif", "inlist", "between", "mod", "int", "day", "month", "year",
    "str", "val", "abs", "lower", "sqr", "allt", "upper" };
// The place of `word` in kFunctionNames (any case), or -1.
int functionIndex(const QString& word);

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
    // `names` tells words apart where no blank does: "基本工资and" is a name and "and".
    Lexer(const QString& text, const FormulaNames& names);

    // Reads the next token; false with `error` set when the text does not read.
    bool next(Token* t, FormulaError* error);

private:
    QString chars(qsizetype start, qsizetype count) const;
    bool unexpected(FormulaError* error);
    bool word(Token* t);
    qsizetype wordLength(qsizetype start, qsizetype end) const;
    qsizetype firstPiece(qsizetype start, qsizetype end, bool afterWord) const;
    qsizetype keywordAt(qsizetype at, qsizetype end) const;
    bool knownWord(qsizetype start, qsizetype end) const;
    bool number(Token* t, FormulaError* error);
    bool textLiteral(Token* t, FormulaError* error);
    bool dateLiteral(Token* t, FormulaError* error);

    QList<uint> m_chars;
    const FormulaNames& m_names;
    qsizetype m_i = 0;
};

} // namespace payroll::detail
