// Feeds arbitrary text to the salary formula language: reading, checking and
// running must never crash, leak past a sanitizer or recurse without bound,
// and a formula that runs must give a value of the type its check promised.
//
// Input: the first byte picks the values the names get, the rest is the
// formula as UTF-8.

#include "payroll/formula.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace payroll;

namespace {

const FormulaNames& names()
{
    static const FormulaNames n = FormulaNames::withItems({
        { QStringLiteral("应发合计"), ValueType::Number, true },
        { QStringLiteral("扣款合计"), ValueType::Number, true },
        { QStringLiteral("实发合计"), ValueType::Number, true },
        { QStringLiteral("基本工资"), ValueType::Number, true },
        { QStringLiteral("奖金"), ValueType::Number, true },
        { QStringLiteral("全勤奖金"), ValueType::Number, true },
        { QStringLiteral("a"), ValueType::Number, true },
        { QStringLiteral("in"), ValueType::Number, true },
        { QStringLiteral("备注"), ValueType::Text, true },
    });
    return n;
}

FormulaValue valueFor(const FormulaName& name, unsigned seed)
{
    static const char* const numbers[] = { "0", "1", "-1", "2.675", "0.0000000001",
        "999999999999999999999999.9999999999", "-123456789012.345678", "1000", "2000",
        "0.3333333333333333333333333333", "9223372036854775807", "-0.000000000000000000000000000001",
        "12345678901234567890123456789012345678901234567890" };
    static const char* const texts[] = { "", "本科  ", "本", "abc", " ABC  ", "ß", "8", "-12.5" };
    if (name.type == ValueType::Text)
        return FormulaValue::ofText(QString::fromUtf8(texts[seed % (sizeof texts / sizeof *texts)]));
    const char* n = numbers[seed % (sizeof numbers / sizeof *numbers)];
    return FormulaValue::ofNumber(*Decimal::parse(QString::fromLatin1(n)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const FormulaCheck number = checkformula(text, ValueType::Number, names(), QStringLiteral("基本工资"));
    const FormulaCheck textual = checkformula(text, ValueType::Text, names());
    const Formula f = Formula::compile(text, names());
    if (f.ok() != (textual.outcome != CheckOutcome::Invalid))
        std::abort();
    if (!f.ok())
        return 0;
    if (number.outcome == CheckOutcome::Accepted && f.type() != ValueType::Number)
        std::abort();

    QList<FormulaValue> values;
    for (qsizetype i = 0; i < f.references().size(); ++i)
        values.append(valueFor(names().at(f.references()[i]), seed + unsigned(i) * 7));
    FormulaValue result;
    FormulaError error;
    if (f.evaluate(values.constData(), values.size(), &result, &error)) {
        if (result.type != f.type())
            std::abort();
        if (result.type == ValueType::Text && result.text.size() > kMaxTextLength)
            std::abort();
        if (result.type == ValueType::Number) {
            // Every way a number leaves the machine: shown, stored, measured.
            (void)result.number.toString();
            (void)result.number.toString(2);
            (void)result.number.scaled(6);
            (void)result.number.textWidth(2);
            (void)result.number.toDouble();
        }
    } else if (!error || error.text.isEmpty()) {
        std::abort();
    }
    return 0;
}
