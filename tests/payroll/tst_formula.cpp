/*
 * Runs the payroll formula engine and its Decimal numbers through fixed cases and seeded random
 * ones. Evaluation cases pass through run(), which turns a bindings text into values, lets the
 * engine ask for them by name index, and returns a FormulaResult that shown() flattens to one
 * comparable string. The decimal tests call Decimal directly and hold it against Decimal::Wide,
 * the library's number, with chainStep() moving both through the same operation. A slot ending in
 * _data fills the table that its partner reads with QFETCH, so column names and types must agree
 * between the two. The seeds are constants, so a failing random case comes back on the next run.
 */
#include "payroll/formula.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace payroll;

namespace {

// The name list of the tests: the fixed entries, then salary items chosen to
// catch the reference rule (奖金 before 全勤奖金, 加班 after 加班分数, items
// named like the words "a" and "in" inside and, inlist, int).
FormulaNames testNames()
{
    // The items are placed after the fixed entries, so their indexes start at 33. The last field
    // of an item marks it as read from the sheet, which is why check_data expects readsSheet for a
    // formula on 基本工资. 备注 is the one Text item and serves the cases about long texts and a text
    // item that names itself.
    return FormulaNames::withItems({
        { QStringLiteral("应发合计"), ValueType::Number, true },
        { QStringLiteral("扣款合计"), ValueType::Number, true },
        { QStringLiteral("实发合计"), ValueType::Number, true },
        { QStringLiteral("基本工资"), ValueType::Number, true },
        { QStringLiteral("奖金"), ValueType::Number, true },
        { QStringLiteral("全勤奖金"), ValueType::Number, true },
        { QStringLiteral("加班"), ValueType::Number, true },
        { QStringLiteral("a"), ValueType::Number, true },
        { QStringLiteral("in"), ValueType::Number, true },
        { QStringLiteral("备注"), ValueType::Text, true },
    });
}

// "name=value;name=value": numbers for number entries, texts as written.
QHash<QString, QString> bindingsOf(const QString& text)
{
    // Values are not trimmed, so a binding such as "学历=本科  " keeps its trailing blanks, which the
    // comparison cases depend on. A name given twice keeps its last value.
    QHash<QString, QString> out;
    // Skipping empty parts makes an empty bindings text an empty hash instead of one entry with an
    // empty name.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The first '=' splits the pair, so a value may itself contain '='. It can't contain ';',
        // which ends the pair.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        out.insert(part.left(eq), part.mid(eq + 1));
    }
    return out;
}

// The value as "N:6", "C:aabc", "D:2000-09-05", "L:T", or the failure as "E:<code>".
QString shown(const FormulaResult& r)
{
    // The failure is looked at first because the value has no meaning when ok is false.
    if (!r.ok)
        return QStringLiteral("E:%1").arg(int(r.error.failure));
    switch (r.value.type) {
    case ValueType::Number:
        return QStringLiteral("N:") + r.value.number.toString();
    case ValueType::Text:
        return QStringLiteral("C:") + r.value.text;
    case ValueType::Date:
        return QStringLiteral("D:") + r.value.date.toString(Qt::ISODate);
    case ValueType::Logical:
        return r.value.logical ? QStringLiteral("L:T") : QStringLiteral("L:F");
    }
    // Reached just for a type outside the four cases; the empty string then matches no expected
    // result, so the comparison fails.
    return QString();
}

// Builds the same string that shown() makes for a failed result, so a data row can name the
// failure by its enumerator and stays right if the enum is renumbered.
QString failure(FormulaFailure f)
{
    return QStringLiteral("E:%1").arg(int(f));
}

// Evaluates a formula over testNames(). A name without a binding counts as 0 if it is a number and
// as an empty text if it is a text, so a case lists just the values that matter to it.
FormulaResult run(const QString& text, const QString& bindings)
{
    const FormulaNames names = testNames();
    const QHash<QString, QString> values = bindingsOf(bindings);
    // The engine passes an index into the name list, not the name, so the callback looks the entry
    // up again to get its name and type. It holds names and values by reference and must not be
    // used after this function returns.
    return evalformula(text, names, [&](int entry) {
        const FormulaName& n = names.at(entry);
        const QString v = values.value(n.name);
        if (n.type == ValueType::Text)
            return FormulaValue::ofText(v);
        // A bound number has to parse, since the result is unwrapped without a check. Values of
        // the wrong type are tried in badValues(), which calls evalformula directly.
        return FormulaValue::ofNumber(Decimal::parse(v.isEmpty() ? QStringLiteral("0") : v).value());
    });
}

// The text must be a number in Latin-1 that Decimal can hold. Texts meant to fail are given to
// Decimal::parse directly instead.
Decimal dec(const char* text)
{
    return Decimal::parse(QString::fromLatin1(text)).value();
}

// One step of a chain (0 +, 1 -, 2 ×, 3 ÷) on a number and on the library's
// value of it; false when the number's step fails.
bool chainStep(int op, Decimal& value, Decimal::Wide& reference, const Decimal& b)
{
    // The reference is changed before the number's step is tried, so after a false return the two
    // no longer match and the chain has to stop. Division expects a nonzero b; the chain tests
    // draw their operands from 1 upward for that reason.
    const Decimal::Wide wb = b.wide();
    switch (op) {
    case 0:
        reference += wb;
        return value.addAssign(b);
    case 1:
        reference -= wb;
        return value.subAssign(b);
    case 2:
        reference *= wb;
        return value.mulAssign(b);
    // Takes 3 and anything above it. decimalQuotientChains() draws 0 to 4, so two draws in five
    // are divisions there.
    default:
        reference /= wb;
        return value.divAssign(b);
    }
}

} // namespace

// Qt Test calls the slots in the order they are declared. The class has no fields, so no slot
// depends on what another left behind and one can be run alone by name.
class TstFormula : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decimal();
    void decimalWide_data();
    void decimalWide();
    void decimalLimits();
    void decimalShortForm();
    void decimalChains();
    void decimalQuotientChains();
    void decimalRoots();
    void evaluate_data();
    void evaluate();
    void check_data();
    void check();
    void references();
    void limits();
    void helpExamples();
    void badValues();
    void names();
};

// Single cases with known results. The arithmetic functions return an empty result on failure; the
// cases here that expect a number unwrap it directly, and the failing operations are gathered in
// decimalLimits().
void TstFormula::decimal()
{
    // Money adds up to the cent and rounds half away from zero on the decimal digits.
    QCOMPARE(Decimal::add(dec("0.1"), dec("0.2"))->toString(), QStringLiteral("0.3"));
    // As a double 2.675 lies slightly below its written value and would round to 2.67. The decimal
    // digits give a true tie, which goes up to 2.68.
    QCOMPARE(dec("2.675").rounded(2)->toString(), QStringLiteral("2.68"));
    // Away from zero means down for a negative number: rounding half up would give -2.67 here.
    QCOMPARE(dec("-2.675").rounded(2)->toString(), QStringLiteral("-2.68"));
    // This tie tells the rule from rounding half to even, which would give 2.66.
    QCOMPARE(dec("2.665").toString(2), QStringLiteral("2.67"));
    // Rounding has to happen in one step. Going through three places first would make 2.665 and
    // then 2.67.
    QCOMPARE(dec("2.664999").toString(2), QStringLiteral("2.66"));
    QCOMPARE(dec("0.5").toString(0), QStringLiteral("1"));
    QCOMPARE(dec("-0.5").toString(0), QStringLiteral("-1"));
    // A fixed number of places pads with zeros, while toString() without an argument drops
    // trailing ones.
    QCOMPARE(dec("12").toString(3), QStringLiteral("12.000"));
    // The double's own digits run 2.67499999..., so the conversion must settle on the short
    // decimal that the double stands for.
    QCOMPARE(Decimal::fromDouble(2.675)->toString(), QStringLiteral("2.675"));
    QCOMPARE(Decimal::fromDouble(1e20)->toString(), QStringLiteral("100000000000000000000"));
    QCOMPARE(Decimal::fromDouble(1.5e-7)->toString(), QStringLiteral("0.00000015"));
    // A double is taken at 15 significant digits; its 17 digits would end in a stray 31.
    QCOMPARE(Decimal::fromDouble(1.0 / 3)->toString(), QStringLiteral("0.333333333333333"));
    // An invalid variant, such as an absent value, counts as zero and is no failure.
    QCOMPARE(Decimal::fromVariant(QVariant())->toString(), QStringLiteral("0"));
    QCOMPARE(Decimal::fromVariant(QVariant(qlonglong(42)))->toString(), QStringLiteral("42"));
    // Text in a variant may have blanks around it, and the trailing zero goes because the result
    // is compared as a number's shortest text.
    QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral(" 3.50 ")))->toString(), QStringLiteral("3.5"));
    QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("1.5e3")))->toString(), QStringLiteral("1500"));
    // The whole text must be a number; a leading 3 is not picked out of it.
    QVERIFY(!Decimal::fromVariant(QVariant(QStringLiteral("3x"))));
    // A literal is taken as typed, however many places it has.
    QCOMPARE(dec("0.000000000049").toString(), QStringLiteral("0.000000000049"));
    // These 28 digits need more than 64 bits, which hold about 9.2 × 10^18, so the literal has to
    // survive in the wider form.
    QCOMPARE(dec("1234567890123456789.012345678").toString(), QStringLiteral("1234567890123456789.012345678"));
    QCOMPARE(dec("0012.3400").toString(), QStringLiteral("12.34"));
    // Quotients and roots that do not end show 28 significant digits.
    QCOMPARE(Decimal::div(dec("2"), dec("3"))->toString(), QStringLiteral("0.6666666666666666666666666667"));
    QCOMPARE(Decimal::div(dec("-1"), dec("8"))->toString(), QStringLiteral("-0.125"));
    QCOMPARE(Decimal::div(dec("7"), dec("0.7"))->toString(), QStringLiteral("10"));
    QCOMPARE(Decimal::div(dec("1"), dec("123456789.123"))->toString(),
        QStringLiteral("0.0000000081000000656399705319266292"));
    // Eight places times eight places gives sixteen, and the product keeps them without rounding.
    QCOMPARE(Decimal::mul(dec("1.23456789"), dec("-9.87654321"))->toString(), QStringLiteral("-12.1932631112635269"));
    QCOMPARE(Decimal::sqrt(dec("2"))->toString(), QStringLiteral("1.414213562373095048801688724"));
    QCOMPARE(Decimal::sqrt(dec("0.0001"))->toString(), QStringLiteral("0.01"));
    QCOMPARE(Decimal::sqrt(dec("2.25"))->toString(), QStringLiteral("1.5"));
    // The remainder takes the sign of the divisor; the whole part truncates toward zero.
    QCOMPARE(Decimal::mod(dec("-36"), dec("10"))->toString(), QStringLiteral("4"));
    // The quotient is rounded down, not toward zero: 36 / -10 is -3.6, which goes to -4, and 36 -
    // (-10 × -4) = -4.
    QCOMPARE(Decimal::mod(dec("36"), dec("-10"))->toString(), QStringLiteral("-4"));
    QCOMPARE(Decimal::mod(dec("7.5"), dec("2"))->toString(), QStringLiteral("1.5"));
    // The unended quotient 3.333... goes straight into the remainder, which has to show a full 28
    // digits again after the whole 3 is taken off.
    QCOMPARE(Decimal::mod(*Decimal::div(dec("10"), dec("3")), dec("1"))->toString(),
        QStringLiteral("0.3333333333333333333333333333"));
    QCOMPARE(dec("-9.7").truncated().toString(), QStringLiteral("-9"));
    // -29 / 3 is -9.666..., and cutting toward zero gives -9 where rounding down would give -10.
    QCOMPARE(Decimal::div(dec("-29"), dec("3"))->truncated().toString(), QStringLiteral("-9"));
    // Numbers compare by value, whatever form holds them.
    QVERIFY(dec("2.50") == dec("2.5"));
    // The two differ by 10^-20, far below what a double can tell apart, so the comparison can't go
    // through doubles.
    QVERIFY(dec("0.1") < dec("0.10000000000000000001"));
    // A quotient holds more than it shows. A third lies strictly between the two neighbouring
    // 28-digit texts, and this check with the next one pins it from both sides.
    QVERIFY(*Decimal::div(dec("1"), dec("3")) < dec("0.3333333333333333333333333334"));
    QVERIFY(dec("0.3333333333333333333333333333") < *Decimal::div(dec("1"), dec("3")));
    // The width of a number as the sheet stores it, without writing it out.
    for (const char* v : { "0", "-0.004", "9.995", "-123456.7", "999999999999999999999", "0.5", "-0.5", "100",
             "-99999999999999999.5" }) {
        for (int places : { 0, 2, 6 }) {
            // The width counts sign, point and padding, after rounding. 9.995 at two places
            // becomes "10.00", five characters, so a carry into a new digit has to be counted as
            // well.
            QCOMPARE(dec(v).textWidth(places), dec(v).toString(places).size());
        }
    }
}

void TstFormula::decimalWide_data()
{
    // Results that leave 64 bits or do not end keep their digits: stored to
    // the cent, shown to 28 significant digits, exact where they are exact.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("exact"); // the value exactly, or empty
    QTest::addColumn<QString>("text"); // str() of it
    QTest::addColumn<QString>("cents"); // stored with two decimals
    // The order is formula, exact value, 28-digit text, two-decimal text. Inside the lambda the
    // parameter shown hides the helper function of that name.
    auto row = [](const char* name, const char* formula, const char* exact, const char* shown, const char* cents) {
        QTest::newRow(name) << QString::fromUtf8(formula) << QString::fromUtf8(exact) << QString::fromUtf8(shown)
                            << QString::fromUtf8(cents);
    };
    // Cutting the quotient early would lose cents here: 0.1428571428 × 700000000 is 99999999.96,
    // not 100000000.00.
    row("a seventh times a large factor", "1/7*700000000", "", "100000000", "100000000.00");
    // The first factor has eleven places. A number kept to ten places would turn it into 0 and the
    // product with it.
    row("a literal of many places", "0.00000000004*10000000000", "0.4", "0.4", "0.40");
    row("by a divisor of many places", "1/0.00000000001", "100000000000", "100000000000", "100000000000.00");
    row("a third times three", "1/3*3", "", "1", "1.00");
    // The product has 33 digits. The value itself keeps them, as the comparison with exact shows,
    // while its text and its stored cents are rounded to 28 digits and end in 300000000000.
    row("past 10^24", "99999999999*99999999999*99999999999", "999999999970000000000299999999999",
        "999999999970000000000300000000000", "999999999970000000000300000000000.00");
    // A value that shows as a tie to the cent rounds away from zero, though
    // the digits behind its 28 run 4999...
    row("a tie to the cent from a quotient", "2/3*0.0075", "", "0.005", "0.01");
    row("a negative tie", "-1/7*0.035", "", "-0.005", "-0.01");
    // This product is 0.0049933..., which does not show as a tie in 28 digits, so it must go down
    // to 0.00. It guards against rounding ties too generously.
    row("just below a tie", "2/3*0.00749", "", "0.004993333333333333333333333333", "0.00");
    // The quotient is about 3.3 × 10^-13, and the last factor scales any digits lost in it back up
    // into view.
    row("tiny quotients", "0.000000000001/3*3000000000000", "", "1", "1.00");
}

// Each row is run twice: once as it stands, for the value and its stored cents, and once wrapped
// in str(), so that the text comes out of the formula function and not from Decimal alone.
void TstFormula::decimalWide()
{
    QFETCH(QString, formula);
    QFETCH(QString, exact);
    QFETCH(QString, text);
    QFETCH(QString, cents);
    const FormulaResult r = run(formula, QString());
    // Stops before the value is read, and prints the engine's own message for the failing formula.
    QVERIFY2(r.ok, qPrintable(r.error.text));
    // Rows whose exact column is empty are judged by their texts alone. The byte array from
    // toLatin1() lives until the end of the statement, long enough for dec() to read it.
    if (!exact.isEmpty())
        QVERIFY(r.value.number == dec(exact.toLatin1().constData()));
    QCOMPARE(shown(run(QStringLiteral("str(%1)").arg(formula), QString())), QStringLiteral("C:") + text);
    QCOMPARE(r.value.number.toString(2), cents);
}

// Probes the ends of the range: magnitudes from 10^400 on are refused with an empty result, while
// those too small to hold turn into zero without a failure.
void TstFormula::decimalLimits()
{
    // Half of 10^400, so it fits, while doubling it, multiplying by 10 or dividing by 0.5 leaves
    // the range.
    const Decimal big = *Decimal::parse(QString(QStringLiteral("5") + QString(399, QLatin1Char('0')))); // 5 × 10^399
    QVERIFY(!Decimal::parse(QString(QStringLiteral("1") + QString(400, QLatin1Char('0')))));
    QVERIFY(!Decimal::add(big, big));
    QVERIFY(!Decimal::mul(big, dec("10")));
    QVERIFY(!Decimal::div(big, dec("0.5")));
    // Large operands are no failure in themselves; what counts is whether the result fits.
    QCOMPARE(Decimal::div(big, big)->toString(), QStringLiteral("1"));
    // A default Decimal is zero. Division and remainder by it give an empty result, as an overflow
    // does.
    QVERIFY(!Decimal::div(dec("1"), Decimal()));
    QVERIFY(!Decimal::mod(dec("1"), Decimal()));
    QVERIFY(!Decimal::sqrt(dec("-1")));
    // A double's whole range is inside, and tiny magnitudes below 10^-400 are 0.
    QCOMPARE(Decimal::fromDouble(1.7e308)->toString().size(), 309);
    // This is about the smallest positive double. The check asks that it converts, not which
    // digits it gives.
    QVERIFY(Decimal::fromDouble(5e-324));
    // This is 10^-300. Its square would be 10^-600, which is below the smallest magnitude kept and
    // so becomes zero.
    const Decimal tiny
        = *Decimal::parse(QString(QStringLiteral("0.") + QString(299, QLatin1Char('0')) + QStringLiteral("1")));
    QVERIFY(!tiny.isZero());
    QVERIFY(Decimal::mul(tiny, tiny)->isZero());
    // Infinity and NaN have no decimal value and must be refused, not read as 0.
    QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    // Beyond 64 bits a number still rounds to places and has a width.
    QCOMPARE(dec("123456789012345678901234.565").toString(2), QStringLiteral("123456789012345678901234.57"));
    // scaled(2) gives the count of hundredths as a 64-bit integer. Here that count has 26 digits,
    // so there is none to give, although toString(2) above still works.
    QVERIFY(!dec("123456789012345678901234.565").scaled(2));
}

// Each round draws two numbers and checks every basic operation on them against the wide form,
// then the fixed edges of the 64-bit range follow. The comparisons are exact except for quotients,
// which are compared by the text they show.
void TstFormula::decimalShortForm()
{
    // The integer steps of short numbers against the library's arithmetic on
    // the same numbers: sums, differences and products exactly, quotients to
    // the 28 digits they show; over whole, fractional, small and large
    // numbers of both signs, across the 64-bit boundary.
    QRandomGenerator random(20240301);
    // A number is units / 10^places with 0 to 18 places. The four cases differ in how large the
    // units are, and thus in how often a result leaves 64 bits.
    auto pick = [&]() -> Decimal {
        const int places = int(random.bounded(19));
        qint64 units;
        switch (random.bounded(4)) {
        case 0:
            units = qint64(random.bounded(100000)); // a few digits, as literals and items have
            break;
        case 1:
            // Shifting by 1 to 62 bits clears the sign bit, so the cast can't give a negative
            // number, and it spreads the units over many lengths instead of crowding them near the
            // top.
            units = qint64(random.generate64() >> random.bounded(1, 63));
            break;
        case 2:
            // Within two of the largest 64-bit value, so adding two such numbers with equal places
            // overflows and forces the wider form.
            units = std::numeric_limits<qint64>::max() - qint64(random.bounded(3));
            break;
        default:
            // Six zeros at the end give units that could be written with fewer places, so equal
            // values turn up in different forms. The draw may also be 0.
            units = qint64(random.bounded(1000)) * 1000000;
            break;
        }
        // Negating is within range here because the units are never below zero and at most the
        // largest 64-bit value.
        return Decimal::fromScaled(random.bounded(2) ? units : -units, places);
    };
    for (int i = 0; i < 20000; ++i) {
        const Decimal a = pick(), b = pick();
        const Decimal::Wide wa = a.wide(), wb = b.wide();
        // Three copies are taken because the compound operators below change their left side in
        // place.
        Decimal::Wide sum = wa, difference = wa, product = wa;
        sum += wb;
        difference -= wb;
        product *= wb;
        QVERIFY(Decimal::add(a, b)->wide().compare(sum) == 0);
        QVERIFY(Decimal::sub(a, b)->wide().compare(difference) == 0);
        QVERIFY(Decimal::mul(a, b)->wide().compare(product) == 0);
        // The draw can be zero, which has no quotient. Both sides may keep different digits behind
        // the 28 shown, so the texts are compared and not the values.
        if (!b.isZero()) {
            Decimal::Wide quotient = wa;
            quotient /= wb;
            QCOMPARE(Decimal::div(a, b)->toString(), Decimal::fromWide(quotient)->toString());
        }
        // Decimal::compare must return exactly -1, 0 or 1, while the library's result is used by
        // its sign alone and is mapped to those three.
        QCOMPARE(a.compare(b), wa.compare(wb) < 0 ? -1 : (wa.compare(wb) > 0 ? 1 : 0));
        // A number as a sheet column stores it comes back from its double unchanged.
        const Decimal cell
            = *Decimal::fromScaled(qint64(random.bounded(100000000000LL)), 6).rounded(int(random.bounded(7)));
        // The cell is at most 100000 with up to six places, so it has at most 11 significant
        // digits, inside the 15 that a double keeps. That is why the way back must be exact.
        QVERIFY(Decimal::fromDouble(cell.toDouble()) == cell);
    }
    // Remainders, whole parts, whole numbers and texts at the edges of 64 bits.
    const qint64 top = std::numeric_limits<qint64>::max();
    // 128 bits give the expected results room to be computed by plain integers. The type is an
    // extension of the compiler, and __extension__ stops a pedantic warning about it.
    __extension__ typedef __int128 I128;
    // -top - 1 is the smallest 64-bit value, whose negation does not fit 64 bits. 50000000000 with
    // ten places is exactly 5, so a number with places can still be whole.
    for (const qint64 units : { qint64(0), top, top - 1, -top, -top - 1, qint64(50000000000), qint64(-7) }) {
        for (const int places : { 0, 10, 18 }) {
            const Decimal d = Decimal::fromScaled(units, places);
            // Becomes 10^places, the number of units that make one whole.
            I128 unit = 1;
            for (int p = 0; p < places; ++p)
                unit *= 10;
            // Integer division in C++ cuts toward zero, which is the rule truncated() follows, so
            // no correction for negative units is needed.
            QVERIFY(d.truncated() == Decimal::fromInt(qint64(I128(units) / unit)));
            // A number converts to an integer only when nothing is left after the whole part. For
            // example 50000000000 units give 5 with ten places but no integer with eighteen.
            QCOMPARE(d.toInt().has_value(), I128(units) % unit == 0);
            // The units have at most 19 digits, fewer than the 28 a text shows, so writing and
            // reading must lose nothing.
            QVERIFY(Decimal::parse(d.toString()) == d);
            QVERIFY(d.negated().negated() == d);
            // Zero stays non-negative when negated; there is no negative zero.
            QCOMPARE(d.negated().isNegative(), units > 0);
            for (const qint64 divisor : { qint64(3), qint64(-3), top, -top - 1 }) {
                // Both numbers have the same places, so the remainder of the units is the
                // remainder of the numbers in the same unit.
                I128 r = I128(units) % I128(divisor);
                // C++ gives the remainder the sign of the dividend. Adding the divisor once moves
                // it to the divisor's sign: -7 % 3 is -1, and -1 + 3 = 2. A zero remainder needs
                // no move.
                if (r != 0 && (r < 0) != (divisor < 0))
                    r += divisor;
                QVERIFY(
                    Decimal::mod(d, Decimal::fromScaled(divisor, places)) == Decimal::fromScaled(qint64(r), places));
            }
        }
    }
}

// The value and its wide reference go through the same eight random steps and are compared after
// each one, so a failure shows up at the step that caused it.
void TstFormula::decimalChains()
{
    // Chains of sums, differences, products and quotients, short and wide
    // numbers mixed, against the library's arithmetic on the same numbers:
    // both keep far more than 28 digits, so they agree to 10^-30 of the
    // largest number met on the way.
    QRandomGenerator random(20240303);
    auto pick = [&]() {
        // Both factors start at 1, so the product is nonzero and can serve as a divisor, and it
        // stays below 10^12.
        qint64 units = qint64(random.bounded(1, 1000000)) * qint64(random.bounded(1, 1000000));
        if (random.bounded(2))
            units = -units;
        return Decimal::fromScaled(units, int(random.bounded(9)));
    };
    const Decimal tolerance = dec("0.000000000000000000000000000001");
    for (int chain = 0; chain < 3000; ++chain) {
        Decimal value = pick();
        Decimal::Wide reference = value.wide();
        // The error is measured against the largest number met, not the current value. When two
        // large numbers nearly cancel, the small rest still carries the error of their size, and a
        // bound taken from the rest would be too strict.
        Decimal largest = value.abs();
        for (int step = 0; step < 8; ++step) {
            const Decimal b = pick();
            // A step multiplies the size by less than 10^12, so eight steps stay near 10^108 at
            // most, far inside the range. A false return is therefore a real failure.
            QVERIFY(chainStep(int(random.bounded(4)), value, reference, b));
            for (const Decimal& d : { value.abs(), b.abs() })
                largest = std::max(largest, d);
            // The reference is turned into a Decimal first so that the difference and its bound
            // are both Decimal values.
            const Decimal difference = Decimal::sub(value, *Decimal::fromWide(reference))->abs();
            // Written as "not less than" so that a difference equal to the bound passes, including
            // the case of both being zero.
            QVERIFY2(!(*Decimal::mul(largest, tolerance) < difference),
                qPrintable(value.toString() + QLatin1Char(' ') + Decimal::fromWide(reference)->toString()));
        }
    }
}

// Stricter than decimalChains(): the texts have to agree digit for digit after each step, not just
// within a tolerance, and the forms derived from the number are compared too.
void TstFormula::decimalQuotientChains()
{
    // The chains a payroll's formulas make: figures of a few digits divided by
    // days, hours and minutes, multiplied by rates, added to, and stored to
    // places. Every step against the library's arithmetic on the same numbers:
    // the same 28 digits shown, the same stored cents and whole units, the
    // same comparisons; then 1/3 × 3 and its kind are exact.
    QRandomGenerator random(20261227);
    // Nonzero units below 2000000 with up to four places; about one figure in five is negative.
    auto figure = [&]() {
        const qint64 units = qint64(random.bounded(1, 2000000));
        return Decimal::fromScaled(random.bounded(5) ? units : -units, int(random.bounded(5)));
    };
    // Written as decimal texts so that values such as 21.75 and 2.2 are read exactly. Many of
    // them, like 3 and 7, give quotients that do not end.
    const char* divisors[]
        = { "3", "7", "21.75", "22", "30", "60", "480", "0.3", "13", "2.2", "9", "26.5", "1.07", "17", "365" };
    // Reads back the number that the reference shows in 28 digits. If the reference held 28.999...
    // from 29 / 3 × 3, its own whole part would be 28, but the value read back from its text is
    // 29.
    auto shownValue = [](const Decimal::Wide& w) { return *Decimal::parse(Decimal::fromWide(w)->toString()); };
    for (int chain = 0; chain < 4000; ++chain) {
        Decimal value = figure();
        Decimal::Wide reference = value.wide();
        for (int step = 0; step < 6; ++step) {
            const int op = int(random.bounded(5));
            // Divisions take their operand from the table, the other operations a fresh figure.
            // Neither source can give zero.
            const Decimal b = op >= 3 ? dec(divisors[random.bounded(int(std::size(divisors)))]) : figure();
            QVERIFY(chainStep(op, value, reference, b));
            const Decimal library = *Decimal::fromWide(reference);
            // Built before the checks so that a failure prints both numbers at the step where they
            // part.
            const QString context = value.toString() + QLatin1Char(' ') + library.toString();
            QCOMPARE(value.toString(), library.toString());
            // (The wide form gives no count from 10^18 units on, where a short one may.)
            for (int places : { 0, 2, 4 }) {
                if (const std::optional<qint64> units = library.scaled(places)) {
                    QVERIFY2(value.scaled(places) == units, qPrintable(context));
                    QCOMPARE(value.toString(places), library.toString(places));
                }
            }
            // The library's whole part, or where its digits fall just short of a
            // whole number, the whole part of the 28 digits it shows.
            QVERIFY2(value.truncated() == library.truncated() || value.truncated() == shownValue(reference).truncated(),
                qPrintable(context));
            QCOMPARE(value.compare(b), library.compare(b));
            QCOMPARE(value.isNegative(), library.isNegative());
            QCOMPARE(value.negated().toString(), library.negated().toString());
            QCOMPARE(value.toDouble(), library.toDouble());
        }
    }
    // What the library's digits leave just short, a ratio has exactly.
    for (const char* divisor : { "3", "7", "21.75", "0.3" }) {
        Decimal v = dec("29");
        // Dividing and multiplying by the same number must give back 29 itself, not a value that
        // merely shows as 29.
        QVERIFY(v.divAssign(dec(divisor)) && v.mulAssign(dec(divisor)));
        QVERIFY(v == dec("29"));
        // The whole part would be 28 if the value were short by even the last digit kept.
        QCOMPARE(v.truncated().toString(), QStringLiteral("29"));
        // toInt() has a result just for a whole number, so it also proves that nothing is left
        // behind the point.
        QCOMPARE(v.toInt(), std::optional<qint64>(29));
    }
    // A quotient within its 28 digits of a tie to the cent is stored as the
    // tie it shows: 0.005 less a third of 10^-31.
    const Decimal third = *Decimal::div(dec("1"), dec("3"));
    Decimal nearTie = third;
    // A third × 1.5 × 10^14 × 10^15 is 5 × 10^28; less a third, and then times 10^-16 and 10^-15,
    // it is 0.005 minus a third of 10^-31. The order matters: the third is taken off while the
    // number is large, and the scaling then shrinks it to that tiny gap.
    QVERIFY(nearTie.mulAssign(dec("150000000000000")) && nearTie.mulAssign(dec("1000000000000000"))
        && nearTie.subAssign(third) && nearTie.mulAssign(dec("0.0000000000000001"))
        && nearTie.mulAssign(dec("0.000000000000001")));
    // The digits run 0.004999... past the 28th, so the text rounds to 0.005 and the stored cents
    // follow that text to 0.01.
    QCOMPARE(nearTie.toString(), QStringLiteral("0.005"));
    QCOMPARE(nearTie.toString(2), QStringLiteral("0.01"));
    QCOMPARE(nearTie.negated().toString(2), QStringLiteral("-0.01"));
    // Rounding is a matter of the text. The value itself is still below the tie, and the
    // comparison has to see that.
    QVERIFY(nearTie < dec("0.005"));
}

// Squares are built from known roots so that the exact answer is at hand; other numbers are judged
// by the library's text and by squaring the root again.
void TstFormula::decimalRoots()
{
    // A perfect square has its exact root; any other root shows the
    // library's 28 digits and squares back to the number within them.
    QRandomGenerator random(20240302);
    for (int i = 0; i < 2000; ++i) {
        // Below 2^30, so the square of the units stays below 2^60 and fits 64 bits.
        const qint64 q = qint64(random.bounded(1 << 30));
        const int places = int(random.bounded(8));
        const Decimal square = *Decimal::mul(Decimal::fromScaled(q, places), Decimal::fromScaled(q, places));
        QVERIFY(*Decimal::sqrt(square) == Decimal::fromScaled(q, places));
        // The units may come out as 0. Its root, error and bound are then all 0, which passes
        // below.
        const Decimal n = Decimal::fromScaled(qint64(random.generate64() >> random.bounded(1, 63)), places);
        const Decimal root = *Decimal::sqrt(n);
        Decimal::Wide library = n.wide();
        // Works in place, so library holds n before this line and the root after it.
        library.calculate_sqrt();
        QCOMPARE(root.toString(), Decimal::fromWide(library)->toString());
        const Decimal error = Decimal::sub(*Decimal::mul(root, root), n)->abs();
        // The allowed error grows with n, as the digits of a root are counted from its first one
        // and not from the point.
        QVERIFY(!(*Decimal::mul(n, dec("0.000000000000000000000000001")) < error));
    }
}

// The result column is written in the form of shown(). An empty bindings text leaves number names
// at 0 and text names empty, and the failure rows take their expected text from failure().
void TstFormula::evaluate_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("bindings");
    QTest::addColumn<QString>("result");

    // precedence and associativity
    QTest::newRow("mul before add") << "2+3*4"
                                    << ""
                                    << "N:14";
    QTest::newRow("parentheses") << "(2+3)*4"
                                 << ""
                                 << "N:20";
    QTest::newRow("minus left to right") << "10-4-3"
                                         << ""
                                         << "N:3";
    QTest::newRow("divide left to right") << "100/10/5"
                                          << ""
                                          << "N:2";
    QTest::newRow("negation binds tighter than *") << "-2*3"
                                                   << ""
                                                   << "N:-6";
    QTest::newRow("negation after an operator") << "2*-3"
                                                << ""
                                                << "N:-6";
    QTest::newRow("negated parenthesis") << "-(2+3)"
                                         << ""
                                         << "N:-5";
    QTest::newRow("double negation") << "2 - -3"
                                     << ""
                                     << "N:5";
    QTest::newRow("comparison below arithmetic") << "1+2=3"
                                                 << ""
                                                 << "L:T";
    QTest::newRow("and below comparison") << "1<2 and 3>2"
                                          << ""
                                          << "L:T";
    // Reading from left to right would give (.t. or .f.) and .f., which is false. The true result
    // shows that "and" is taken first.
    QTest::newRow("and before or") << ".t. or .f. and .f."
                                   << ""
                                   << "L:T";
    QTest::newRow("or in parentheses") << "(.t. or .f.) and .f."
                                       << ""
                                       << "L:F";
    QTest::newRow("words in any case") << "1=1 AND 2=2 Or .F."
                                       << ""
                                       << "L:T";
    QTest::newRow("blanks anywhere") << "  mod ( 36 ,10 ) +  1 "
                                     << ""
                                     << "N:7";
    // Blanks between elements are optional, also beside the words and, or.
    QTest::newRow("number then and") << "1<2and 2<3"
                                     << ""
                                     << "L:T";
    QTest::newRow("number then or") << "迟到分数>2or .F."
                                    << "迟到分数=3"
                                    << "L:T";
    // The word has to be split from the name that touches it, although "and" and a name are both
    // made of letters: 5 > 1, 5 < 10, and 本科 begins with 本.
    QTest::newRow("name then and then name") << "基本工资>1 and基本工资<10AND学历=\"本\""
                                             << "基本工资=5;学历=本科"
                                             << "L:T";
    // The name a, the words and the dotted constants meet here. The condition is (5 > 1 and 5 < 10
    // and .T.) or .F., which is true, so the result is a.
    QTest::newRow("name joined to and") << "iif(a>1 and a<10and.T.or.F., a, 0)"
                                        << "a=5"
                                        << "N:5";
    QTest::newRow("decimal literal") << "9.25*4"
                                     << ""
                                     << "N:37";
    QTest::newRow("point first") << ".5+.25"
                                 << ""
                                 << "N:0.75";
    QTest::newRow("division shows 28 digits") << "8/3"
                                              << ""
                                              << "N:2.666666666666666666666666667";
    // With doubles this would be false, since 0.1 + 0.2 is 0.30000000000000004.
    QTest::newRow("decimal sums are exact") << "0.1+0.2=0.3"
                                            << ""
                                            << "L:T";
    QTest::newRow("text join") << "\"ab\"+\"cd\""
                               << ""
                               << "C:abcd";
    // Nine pieces come from quoted texts, functions and a name. The earlier parts must stay intact
    // while later ones are made, or the joined text would come out changed.
    QTest::newRow("many texts made") << "\"a\"+\"b\"+str(1)+\"c\"+lower(\"D\")+upper(\"e\")+allt(\" f \")+\"g\"+学历"
                                     << "学历=h"
                                     << "C:ab1cdEfgh";

    // text comparison: the right text's length decides
    QTest::newRow("= ignores trailing blanks") << "学历=\"本科\""
                                               << "学历=本科  "
                                               << "L:T";
    // Only as many characters as the right text has are compared, so 本科 equals 本.
    QTest::newRow("= is a prefix test") << "学历=\"本\""
                                        << "学历=本科"
                                        << "L:T";
    // An empty right text leaves nothing to compare, so it equals whatever is on the left.
    QTest::newRow("= with empty right") << "学历=\"\""
                                        << "学历=本科"
                                        << "L:T";
    // The test is not symmetric: the left text is shorter than the right one and can't begin with
    // it.
    QTest::newRow("= with longer right") << "\"本\"=学历"
                                         << "学历=本科"
                                         << "L:F";
    QTest::newRow("<> opposite of =") << "学历<>\"本科\""
                                      << "学历=本科  "
                                      << "L:F";
    QTest::newRow("<> differs") << "学历<>\"大专\""
                                << "学历=本科"
                                << "L:T";
    QTest::newRow("< character by character") << "\"abc\"<\"abd\""
                                              << ""
                                              << "L:T";
    // The first differing character decides, even though the left text is shorter.
    QTest::newRow("> character by character") << "\"b\">\"abc\""
                                              << ""
                                              << "L:T";
    QTest::newRow(">= equal texts") << "\"ab\">=\"ab\""
                                    << ""
                                    << "L:T";

    // dates
    QTest::newRow("date order") << "{2000/09/05}>{2000/09/04}"
                                << ""
                                << "L:T";
    // A date may be written without leading zeros; the two forms must be one day.
    QTest::newRow("date equal") << "{2000/9/5}={2000/09/05}"
                                << ""
                                << "L:T";
    QTest::newRow("date between") << "between({2000/09/05}, {2000/09/01}, {2000/09/30})"
                                  << ""
                                  << "L:T";
    QTest::newRow("year arithmetic") << "year({1999/12/31})+1"
                                     << ""
                                     << "N:2000";
    QTest::newRow("leap day") << "day({2000/02/29})"
                              << ""
                              << "N:29";

    // iif, inlist, between
    QTest::newRow("iif case") << "IIF(.t., 1, 2)"
                              << ""
                              << "N:1";
    QTest::newRow("iif false") << "iif(.F., 1, 2)"
                               << ""
                               << "N:2";
    // The other branch divides by zero, so evaluating it would turn the result into a failure.
    QTest::newRow("iif evaluates only the branch taken") << "iif(.t., 1, 1/0)"
                                                         << ""
                                                         << "N:1";
    QTest::newRow("iif guards a division") << "iif(基本工资>0, 100/基本工资, 0)"
                                           << "基本工资=0"
                                           << "N:0";
    // The left side is false, so the division by the zero item on the right must not run.
    QTest::newRow("and stops at false") << "基本工资<>0 and 100/基本工资>1"
                                        << "基本工资=0"
                                        << "L:F";
    QTest::newRow("or stops at true") << "基本工资=0 or 100/基本工资>1"
                                      << "基本工资=0"
                                      << "L:T";
    QTest::newRow("inlist numbers") << "inlist(3, 1, 2, 3)"
                                    << ""
                                    << "L:T";
    QTest::newRow("inlist none") << "inlist(4, 1, 2, 3)"
                                 << ""
                                 << "L:F";
    // The list is searched with the rule of =, so the trailing blanks of the value do not matter.
    QTest::newRow("inlist text rule") << "inlist(学历, \"本科\", \"大专\")"
                                      << "学历=本科  "
                                      << "L:T";
    QTest::newRow("inlist dates") << "inlist({2000/09/05}, {2000/09/05})"
                                  << ""
                                  << "L:T";
    // Both ends belong to the range; the rows below step one cent outside it on either side.
    QTest::newRow("between low end") << "between(基本工资, 1000, 2000)"
                                     << "基本工资=1000"
                                     << "L:T";
    QTest::newRow("between high end") << "between(基本工资, 1000, 2000)"
                                      << "基本工资=2000"
                                      << "L:T";
    QTest::newRow("between below") << "between(基本工资, 1000, 2000)"
                                   << "基本工资=999.99"
                                   << "L:F";
    QTest::newRow("between above") << "between(基本工资, 1000, 2000)"
                                   << "基本工资=2000.01"
                                   << "L:F";
    QTest::newRow("between texts") << "between(\"b\", \"a\", \"c\")"
                                   << ""
                                   << "L:T";

    // the other functions
    QTest::newRow("mod negative") << "mod(-36, 10)"
                                  << ""
                                  << "N:4";
    // Cuts toward zero; rounding down would give -10.
    QTest::newRow("int negative") << "int(-9.7)"
                                  << ""
                                  << "N:-9";
    QTest::newRow("str of a fraction") << "str(2.50)"
                                       << ""
                                       << "C:2.5";
    QTest::newRow("str negative") << "str(-3)"
                                  << ""
                                  << "C:-3";
    QTest::newRow("val with blanks and sign") << "val(\" -12.5 \")"
                                              << ""
                                              << "N:-12.5";
    QTest::newRow("sqr of a fraction") << "sqr(2.25)"
                                       << ""
                                       << "N:1.5";
    QTest::newRow("upper of CJK") << "upper(\"工资abc\")"
                                  << ""
                                  << "C:工资ABC";
    QTest::newRow("allt keeps inner blanks") << "allt(\"  a b  \")"
                                             << ""
                                             << "C:a b";

    // failures
    QTest::newRow("division by zero") << "1/0"
                                      << "" << failure(FormulaFailure::DivisionByZero);
    QTest::newRow("division by a zero name") << "100/基本工资"
                                             << "基本工资=0" << failure(FormulaFailure::DivisionByZero);
    QTest::newRow("mod by zero") << "mod(1, 0)"
                                 << "" << failure(FormulaFailure::DivisionByZero);
    QTest::newRow("val of a word") << "val(\"abc\")"
                                   << "" << failure(FormulaFailure::NotANumber);
    // The whole text has to be a number. The leading 8 is not taken on its own.
    QTest::newRow("val of a number and more") << "val(\"8abc\")"
                                              << "" << failure(FormulaFailure::NotANumber);
    QTest::newRow("val of empty") << "val(\"\")"
                                  << "" << failure(FormulaFailure::NotANumber);
    QTest::newRow("val of a name") << "val(学历)"
                                   << "学历=本科" << failure(FormulaFailure::NotANumber);
    QTest::newRow("root of a negative") << "sqr(-1)"
                                        << "" << failure(FormulaFailure::NegativeRoot);
    // Five such factors would make 10^500; the product already leaves the range at the fourth,
    // where it reaches 10^400.
    const QString e100 = QStringLiteral("1") + QString(100, QLatin1Char('0'));
    QTest::newRow("overflow") << QStringList(5, e100).join(QLatin1Char('*')) << "" << failure(FormulaFailure::Overflow);
    // The left side, 5 × 10^399, still fits, so the failure comes from the division by 0.1 and not
    // from reading the literal.
    QTest::newRow("overflow by division") << QStringLiteral("5") + QString(399, QLatin1Char('0')) + "/0.1"
                                          << "" << failure(FormulaFailure::Overflow);
    QTest::newRow("literal out of range")
        << QStringLiteral("1") + QString(400, QLatin1Char('0')) << "" << failure(FormulaFailure::Overflow);
}

// Results and failures share one comparison, since shown() turns both into text. A failure must
// also bring a message for the user.
void TstFormula::evaluate()
{
    QFETCH(QString, formula);
    QFETCH(QString, bindings);
    QFETCH(QString, result);
    const FormulaResult r = run(formula, bindings);
    QCOMPARE(shown(r), result);
    if (!r.ok)
        QVERIFY(!r.error.text.isEmpty());
}

// Checking looks at the formula without values, so the failures here come from its form, names and
// types. Accepted and WrongType rows have no failure code; WrongType means that the formula reads
// well but gives another type than the one asked for.
void TstFormula::check_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("expected"); // ValueType
    QTest::addColumn<QString>("ownItem");
    QTest::addColumn<int>("outcome"); // CheckOutcome
    QTest::addColumn<bool>("readsSheet");
    QTest::addColumn<int>("failure"); // with Invalid

    // Table columns here hold plain integers, so the enums are cast on the way in and check()
    // casts the expected type back.
    const int N = int(ValueType::Number), C = int(ValueType::Text);
    const int ok = int(CheckOutcome::Accepted), bad = int(CheckOutcome::Invalid), wrong = int(CheckOutcome::WrongType);
    const int none = int(FormulaFailure::None);
    QTest::newRow("help iif: accepted, reads the sheet")
        << "iif(学历=\"本科\", 2000, iif(学历=\"大专\", 1500, iif(学历=\"中专\", 1000, 800)))" << N << "" << ok << true
        << none;
    // 加班分数 is a fixed entry that does not come from the sheet, so readsSheet stays false although
    // a name is used.
    QTest::newRow("summary figure only") << "加班分数*10" << N << "" << ok << false << none;
    QTest::newRow("an item") << "基本工资*0.1" << N << "奖金" << ok << true << none;
    QTest::newRow("literals only") << "100" << N << "" << ok << false << none;
    // 学历 is a sheet entry, yet readsSheet is false: the rows expect it to be set for accepted
    // formulas alone.
    QTest::newRow("text alone for a number") << "学历" << N << "" << wrong << false << none;
    QTest::newRow("logical for a number") << "加班分数>10" << N << "" << wrong << false << none;
    QTest::newRow("date for a number") << "{2000/09/05}" << N << "" << wrong << false << none;
    QTest::newRow("number for a text") << "1" << C << "" << wrong << false << none;
    QTest::newRow("text item from literals") << "\"abc\"" << C << "" << ok << false << none;
    // An own item is refused just when the formula uses it. Here 备注 is being defined and does not
    // occur in the formula.
    QTest::newRow("text item from names") << "学历+str(加班分数)" << C << "备注" << ok << true << none;
    QTest::newRow("text item from a figure") << "str(出勤天数)" << C << "" << ok << false << none;
    QTest::newRow("dangling operator") << "加班分数+" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("text plus number") << "学历+1" << N << "" << bad << false << int(FormulaFailure::TypeMismatch);
    QTest::newRow("unknown name") << "津贴*2" << N << "" << bad << false << int(FormulaFailure::UnknownName);
    // The two names run together form one longer identifier, which the list does not have.
    QTest::newRow("names side by side are no split")
        << "基本工资奖金+1" << N << "" << bad << false << int(FormulaFailure::UnknownName);
    // The list has a lower-case a. Names are matched by case, unlike the words and, or and the
    // function names.
    QTest::newRow("names keep their case") << "A*2" << N << "" << bad << false << int(FormulaFailure::UnknownName);
    QTest::newRow("empty") << "" << N << "" << bad << false << int(FormulaFailure::Empty);
    QTest::newRow("blanks only") << "   " << N << "" << bad << false << int(FormulaFailure::Empty);
    QTest::newRow("own item") << "基本工资*2" << N << "基本工资" << bad << false << int(FormulaFailure::SelfReference);
    QTest::newRow("own text item") << "备注+\"x\"" << C << "备注" << bad << false << int(FormulaFailure::SelfReference);
    // Typing covers both branches: a bad branch is refused even when a probe would never take it.
    QTest::newRow("bad unused branch") << "iif(.t., 1, 学历+1)" << N << "" << bad << false
                                       << int(FormulaFailure::TypeMismatch);
    QTest::newRow("branches of two types")
        << "iif(加班分数>0, 1, \"a\")" << N << "" << bad << false << int(FormulaFailure::TypeMismatch);
    // Whether a division fails depends on values, so the check lets even a literal 1/0 pass and
    // leaves the failure to evaluation.
    QTest::newRow("division by zero is for the run") << "iif(加班分数>0, 1/0, 2)" << N << "" << ok << false << none;
    QTest::newRow("iif condition not logical")
        << "iif(1, 2, 3)" << N << "" << bad << false << int(FormulaFailure::TypeMismatch);
    QTest::newRow("unknown function") << "round(1, 2)" << N << "" << bad << false
                                      << int(FormulaFailure::UnknownFunction);
    QTest::newRow("mod one argument") << "mod(1)" << N << "" << bad << false << int(FormulaFailure::ArgumentCount);
    QTest::newRow("mod three arguments") << "mod(1, 2, 3)" << N << "" << bad << false
                                         << int(FormulaFailure::ArgumentCount);
    QTest::newRow("iif two arguments") << "iif(.t., 1)" << N << "" << bad << false
                                       << int(FormulaFailure::ArgumentCount);
    QTest::newRow("iif four arguments") << "iif(.t., 1, 2, 3)" << N << "" << bad << false
                                        << int(FormulaFailure::ArgumentCount);
    // Comparing logicals is a type mismatch too, as a row below shows. The argument count is
    // reported because that error is met first.
    QTest::newRow("inlist one argument") << "inlist(1)=.t." << N << "" << bad << false
                                         << int(FormulaFailure::ArgumentCount);
    QTest::newRow("abs of nothing") << "abs()" << N << "" << bad << false << int(FormulaFailure::ArgumentCount);
    QTest::newRow("inlist mixed types") << "iif(inlist(1, \"1\"), 1, 0)" << N << "" << bad << false
                                        << int(FormulaFailure::TypeMismatch);
    QTest::newRow("logicals do not compare")
        << "iif(.t.=.t., 1, 0)" << N << "" << bad << false << int(FormulaFailure::TypeMismatch);
    QTest::newRow("negated text") << "-学历" << N << "" << bad << false << int(FormulaFailure::TypeMismatch);
    QTest::newRow("and of numbers") << "iif(1 and 2, 1, 0)" << N << "" << bad << false
                                    << int(FormulaFailure::TypeMismatch);
    // 1<2 gives a logical, and comparing that with the number 3 is a mismatch; comparisons do not
    // chain.
    QTest::newRow("chained comparison") << "iif(1<2<3, 1, 0)" << N << "" << bad << false
                                        << int(FormulaFailure::TypeMismatch);
    QTest::newRow("open parenthesis") << "(1+2" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("extra parenthesis") << "1+2)" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("two operands") << "1 2" << N << "" << bad << false << int(FormulaFailure::Syntax);
    // A line break has a failure of its own, apart from the general syntax error, though it stands
    // where a blank would be allowed.
    QTest::newRow("line break") << "1\n+2" << N << "" << bad << false << int(FormulaFailure::LineBreak);
    // Letters may follow a number directly just when they are a word such as and or or, as in
    // 1<2and.
    QTest::newRow("digits then letters") << "12abc" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("two points") << "9..2" << N << "" << bad << false << int(FormulaFailure::Syntax);
    // The form of the date is right but the day does not exist, and that counts as a syntax error
    // at reading time.
    QTest::newRow("bad date") << "day({2000/02/30})" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("date without braces closed")
        << "day({2000/02/03)" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("open quote") << "\"abc" << C << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("unknown operator") << "1 # 2" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("single quotes are no texts") << "'a'" << C << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("full-width parenthesis") << "（1+2）" << N << "" << bad << false << int(FormulaFailure::Syntax);
    QTest::newRow("and without left") << "and .t." << N << "" << bad << false << int(FormulaFailure::Syntax);
}

// The outcome is compared first because it tells most about a failing row; readsSheet and the
// failure code then have to agree with it.
void TstFormula::check()
{
    QFETCH(QString, formula);
    QFETCH(int, expected);
    QFETCH(QString, ownItem);
    QFETCH(int, outcome);
    QFETCH(bool, readsSheet);
    QFETCH(int, failure);
    // An empty ownItem stands for a formula checked without an item of its own.
    const FormulaCheck c = checkformula(formula, ValueType(expected), testNames(), ownItem);
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(c.readsSheet, readsSheet);
    QCOMPARE(int(c.error.failure), failure);
    if (c.outcome == CheckOutcome::Invalid)
        QVERIFY(!c.error.text.isEmpty());
}

// Covers how names are found in a text, which names a compiled formula reports, and which entry
// wins when a name occurs twice.
void TstFormula::references()
{
    const FormulaNames names = testNames();
    // A name counts only as a whole identifier, never inside a longer one or a quoted text.
    QCOMPARE(shown(run("加班分数+加班", "加班分数=30;加班=5")), QStringLiteral("N:35"));
    // 奖金 is also the tail of 全勤奖金. Replacing it inside the longer name would spoil the first
    // operand; read as whole names they give 100 + 7.
    QCOMPARE(shown(run("全勤奖金+奖金", "全勤奖金=100;奖金=7")), QStringLiteral("N:107"));
    QCOMPARE(shown(run("str(奖金)+\"奖金\"", "奖金=7")), QStringLiteral("C:7奖金"));
    QCOMPARE(shown(run("iif(a>1 and a<10, a, 0)", "a=5")), QStringLiteral("N:5"));
    // The item in shares its letters with the start of inlist and int. With in = 2 the list
    // contains it, and int(3.0) is 3.
    QCOMPARE(shown(run("iif(inlist(in, 1, 2), int(in*1.5), 0)", "in=2")), QStringLiteral("N:3"));
    QCOMPARE(shown(run("基本工资*2+基本工资", "基本工资=300")), QStringLiteral("N:900"));

    // 基本工资 occurs three times and must be reported once. The references come in order of first
    // use, not by index: 加班分数 is a fixed entry with the lower index but stands second.
    const Formula f = Formula::compile(QStringLiteral("基本工资*2+基本工资+加班分数-基本工资"), names);
    QVERIFY(f.ok());
    QCOMPARE(f.references(),
        (QList<int> { names.indexOf(QStringLiteral("基本工资")), names.indexOf(QStringLiteral("加班分数")) }));
    // Names inside quotes are plain text, so they make no reference and do not tie the formula to
    // the sheet.
    const Formula quoted = Formula::compile(QStringLiteral("\"基本工资\"+\"学历\""), names);
    QVERIFY(quoted.ok());
    QVERIFY(quoted.references().isEmpty());
    QVERIFY(!quoted.readsSheet());

    // A name repeated later in the list is found at its first entry.
    FormulaNames twice = FormulaNames::withItems({ { QStringLiteral("学历"), ValueType::Number, true } });
    // 32 is the last fixed entry; the added item of the same name comes after it and is not
    // reached.
    QCOMPARE(twice.indexOf(QStringLiteral("学历")), 32);
    // The type follows the entry found first: the fixed one is a text, while the added one says
    // number.
    QCOMPARE(checkformula(QStringLiteral("学历"), ValueType::Text, twice).outcome, CheckOutcome::Accepted);
}

void TstFormula::limits()
{
    const FormulaNames names = testNames();
    // Gives a 1 inside the stated number of parentheses pairs.
    auto nested = [](int depth) -> QString {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("1") + QString(depth, QLatin1Char(')'));
    };
    // The limit itself is allowed and one more is refused, so these two lines fix its exact place.
    QVERIFY(Formula::compile(nested(kMaxNesting), names).ok());
    QCOMPARE(Formula::compile(nested(kMaxNesting + 1), names).error().failure, FormulaFailure::TooDeep);
    // Signs in a row count as nesting as well, since each applies to what follows it.
    QCOMPARE(Formula::compile(QString(kMaxNesting + 1, QLatin1Char('-')) + QStringLiteral("1"), names).error().failure,
        FormulaFailure::TooDeep);
    QString calls = QStringLiteral("1");
    // Counting from 0 up to and including the limit wraps the 1 in one call more than is allowed.
    for (int i = 0; i <= kMaxNesting; ++i)
        calls = QStringLiteral("abs(") + calls + QLatin1Char(')');
    QCOMPARE(Formula::compile(calls, names).error().failure, FormulaFailure::TooDeep);

    // A long flat chain is no nesting: it reads and runs without deep recursion.
    QString chain = QStringLiteral("1");
    // Two characters are added at a time to a single one, so the length stays odd and ends at the
    // limit or one short of it.
    while (chain.size() + 2 <= kMaxFormulaLength)
        chain += QStringLiteral("+1");
    // The formula has no names, so the callback has nothing to supply and its default value plays
    // no part.
    const FormulaResult sum = evalformula(chain, names, [](int) { return FormulaValue(); });
    QVERIFY(sum.ok);
    // The chain has (length + 1) / 2 ones. With an even limit the length is one less than it,
    // which makes half the limit; an odd limit would need another expected number.
    QCOMPARE(sum.value.number.toString(), QString::number(kMaxFormulaLength / 2));
    // One more "+1" takes the length past the limit, so the same text that just ran is now refused
    // before it is read.
    QCOMPARE(Formula::compile(chain + QStringLiteral("+1"), names).error().failure, FormulaFailure::TooLong);

    // Texts that grow past the bound fail clearly.
    const QString long3000 = QString(3000, QLatin1Char('x'));
    // Two texts of 3000 characters would join to 6000, past the bound, although each one alone is
    // accepted.
    QCOMPARE(shown(run("备注+备注", QStringLiteral("备注=") + long3000)), failure(FormulaFailure::TextTooLong));
    // 3001 characters of text and the two of the "C:" prefix. A join below the bound has to come
    // out whole.
    QCOMPARE(shown(run("备注+\"y\"", QStringLiteral("备注=") + long3000)).size(), 3003);
}

// Keeps the help in step with the engine: the example formulas are run as the help lists them, so
// a change to either side shows here.
void TstFormula::helpExamples()
{
    // Every example formula of the help gives what its sentence states.
    const QHash<QString, QString> results {
        { "mod", "N:6" },
        { "int", "N:9" },
        { "day", "N:5" },
        { "month", "N:9" },
        { "year", "N:2000" },
        { "str", "C:8" },
        { "val", "N:8" },
        { "abs", "N:90" },
        { "lower", "C:aabc" },
        { "upper", "C:AABC" },
        { "sqr", "N:3" },
        { "allt", "C:ABC" },
    };
    QCOMPARE(functionHelp().size(), 15);
    // The order is fixed as well as the set, because the cases below reach iif, inlist and between
    // by their positions 0, 1 and 2.
    QCOMPARE(formulaFunctions(),
        (QStringList { "iif", "inlist", "between", "mod", "int", "day", "month", "year", "str", "val", "abs", "lower",
            "sqr", "allt", "upper" }));
    for (int i = 0; i < functionHelp().size(); ++i) {
        const FunctionHelp& h = functionHelp().at(i);
        QCOMPARE(h.name, formulaFunctions().at(i));
        QVERIFY(h.format.startsWith(h.name + QLatin1Char('(')));
        QVERIFY(!h.meaning.isEmpty() && !h.example.isEmpty());
        // The three functions left out of the table have examples that need values for names; they
        // are run after the loop.
        if (results.contains(h.name))
            QCOMPARE(shown(run(h.formula, QString())), results.value(h.name));
    }
    const QString iif = functionHelp().at(0).formula;
    QCOMPARE(shown(run(iif, "学历=本科")), QStringLiteral("N:2000"));
    QCOMPARE(shown(run(iif, "学历=大专")), QStringLiteral("N:1500"));
    QCOMPARE(shown(run(iif, "学历=中专")), QStringLiteral("N:1000"));
    // 博士 is none of the levels the formula asks for, so the innermost alternative is used.
    QCOMPARE(shown(run(iif, "学历=博士")), QStringLiteral("N:800"));
    const QString inlist = functionHelp().at(1).formula;
    QCOMPARE(shown(run(inlist, "学历=本科")), QStringLiteral("L:T"));
    QCOMPARE(shown(run(inlist, "学历=大专")), QStringLiteral("L:T"));
    QCOMPARE(shown(run(inlist, "学历=中专")), QStringLiteral("L:F"));
    const QString between = functionHelp().at(2).formula;
    QCOMPARE(shown(run(between, "基本工资=1000")), QStringLiteral("L:T"));
    QCOMPARE(shown(run(between, "基本工资=2000")), QStringLiteral("L:T"));
    // One above the upper end, which itself still belongs to the range.
    QCOMPARE(shown(run(between, "基本工资=2001")), QStringLiteral("L:F"));
}

// Calls the engine directly, as run() supplies a value of the type that the name list states.
void TstFormula::badValues()
{
    // A value of the wrong type for a name is a failure, never a guess.
    const FormulaNames names = testNames();
    // The text "12" would read as a number, but it is not converted: the name is a number and has
    // to get one.
    const FormulaResult r = evalformula(
        QStringLiteral("基本工资+1"), names, [](int) { return FormulaValue::ofText(QStringLiteral("12")); });
    QVERIFY(!r.ok);
    QCOMPARE(r.error.failure, FormulaFailure::BadValue);
    const Formula f = Formula::compile(QStringLiteral("基本工资+奖金"), names);
    FormulaValue out;
    FormulaError error;
    const FormulaValue one = FormulaValue::ofNumber(Decimal::fromInt(1));
    // The formula reads two names and is given a single value, so evaluation must refuse it before
    // it reaches past the end of the values.
    QVERIFY(!f.evaluate(&one, 1, &out, &error));
    QCOMPARE(error.failure, FormulaFailure::BadValue);
    // A formula that did not read never runs.
    const Formula broken = Formula::compile(QStringLiteral("1+"), names);
    // A formula that failed to compile reports that failure again. error still holds BadValue from
    // the call above, so Syntax shows that it was written anew.
    QVERIFY(!broken.evaluate(static_cast<const FormulaValue*>(nullptr), 0, &out, &error));
    QCOMPARE(error.failure, FormulaFailure::Syntax);
}

// Pins the positions of fixed entries by sample, since other code and tests address names by
// index. Inserting an entry before one of these would shift it and fail here.
void TstFormula::names()
{
    QCOMPARE(FormulaNames::fixedEntries().size(), 33);
    QCOMPARE(FormulaNames::fixedEntries().at(0).name, QStringLiteral("正常分数"));
    QCOMPARE(FormulaNames::fixedEntries().at(16).name, QStringLiteral("迟早分数"));
    QCOMPARE(FormulaNames::fixedEntries().at(28).name, QStringLiteral("出勤天数"));
    QCOMPARE(FormulaNames::fixedEntries().at(32).name, QStringLiteral("学历"));
    QVERIFY(FormulaNames::fixedEntries().at(32).sheet);
    QCOMPARE(FormulaNames::fixedEntries().at(32).type, ValueType::Text);
    QVERIFY(!FormulaNames::fixedEntries().at(28).sheet);

    // A letter, CJK included, or an underscore may come first, and digits may follow. The name is
    // also passed as the message, so a failure tells which one it was.
    for (const char* good : { "基本工资", "_x", "a1", "工资_2", "Ab" })
        QVERIFY2(isFormulaName(QString::fromUtf8(good)), good);
    // Refused are the empty name, a leading digit, and characters that mean something in a formula
    // or are no letters: blanks, operators, points, quotes and full-width parentheses.
    for (const char* bad : { "", "1a", "基本 工资", "a-b", "工资（元）", "a.b", "\"a\"" })
        QVERIFY2(!isFormulaName(QString::fromUtf8(bad)), bad);
}

// Makes a main() with a core application, so the tests run without a display. The include after it
// brings in the meta-object code that Q_OBJECT needs for a class defined in a source file, and it
// must come after the class.
QTEST_GUILESS_MAIN(TstFormula)
#include "tst_formula.moc"
