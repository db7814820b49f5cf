#pragma once

// The decimal numbers of salary formulas and salary items.
//
// Every number is decimal, so that 0.1, 2.675 and sums of money are exact,
// and keeps at least 28 significant digits from 10^-400 to below 10^400 (a
// double's range and more). Nothing is rounded to places until a value is
// stored: rounded() and scaled() round half away from zero.
//
// Three forms hold a number. A short number (a count of at most 18 digits of
// 10^-places, places 0 to 18: literals, stored cells, summary figures) is
// added, multiplied and divided in 64-bit integers as long as the result is
// exact and short. A quotient that does not end, and what short numbers then
// add to it, multiply or divide it by, is a ratio of a 128-bit count to a
// 64-bit divisor, kept exactly: the salary formulas' divisions by 21.75, 30
// or 60 that are then multiplied and stored to the cent. Everything else (a
// long product, a large or tiny magnitude, a ratio that outgrows its
// integers, any other operation on a ratio) is Boost.Multiprecision's decimal
// float cpp_dec_float<28>, whose working digits go well beyond 28. A ratio or
// wide value is shown and stored as its 28 significant digits.

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <QString>
#include <QStringView>
#include <QVariant>
#include <new>
#include <optional>
#include <type_traits>

namespace payroll {

namespace detail {
__extension__ typedef __int128 I128;
inline constexpr qint64 kPow10[19] = { 1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
    1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL, 100000000000000LL,
    1000000000000000LL, 10000000000000000LL, 100000000000000000LL, 1000000000000000000LL };
inline constexpr double kPow10d[19]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18 };
} // namespace detail

class Decimal {
public:
    using Wide = boost::multiprecision::backends::cpp_dec_float<28>;
    static constexpr int kSignificantDigits = 28; // shown and stored of a wide value
    static constexpr int kMaxShortPlaces = 18;
    static constexpr int kMaxExponent = 400; // magnitudes stay below 10^400; below 10^-400 is 0

    Decimal() { } // 0
    // A short number copies as its two fields; the wide form only while it holds the number.
    Decimal(const Decimal& o)
        : m_units(o.m_units)
        , m_places(o.m_places)
        , m_form(o.m_form)
    {
        copyHeld(o);
    }
    Decimal& operator=(const Decimal& o)
    {
        m_units = o.m_units;
        m_places = o.m_places;
        m_form = o.m_form;
        copyHeld(o);
        return *this;
    }
    static Decimal fromInt(qint64 n) { return Decimal(n, 0); }
    // n × 10^-places (places 0 to 18).
    static Decimal fromScaled(qint64 n, int places) { return Decimal(n, places); }
    // "[-]digits[.digits]" or "[-].digits", blanks around allowed; the number
    // as typed. nullopt for anything else or out of range.
    static std::optional<Decimal> parse(QStringView text);
    // A stored double as the decimal it was written from (15 significant digits).
    static std::optional<Decimal> fromDouble(double d);
    // A stored field: null and empty text read 0; numbers and numeric text convert;
    // anything else is nullopt.
    static std::optional<Decimal> fromVariant(const QVariant& v);

    // A ratio is never 0.
    bool isZero() const { return m_form == Form::Wide ? m_w.iszero() : m_form == Form::Short && m_units == 0; }
    bool isNegative() const
    {
        return m_form == Form::Wide ? m_w.isneg() && !m_w.iszero() : m_form == Form::Short ? m_units < 0 : m_r.high < 0;
    }

    // In place: *this op b. False on an overflow (and for div, a zero divisor),
    // and *this is then unspecified.
    // The short cases, which most formulas meet, are worked out here; the
    // rest out of line.
    bool addAssign(const Decimal& b) { return (bothShort(b) && addShort(b, false)) || addSlow(b, false); }
    bool subAssign(const Decimal& b) { return (bothShort(b) && addShort(b, true)) || addSlow(b, true); }
    bool mulAssign(const Decimal& b)
    {
        qint64 r;
        if (bothShort(b) && m_places + b.m_places <= kMaxShortPlaces
            && !__builtin_mul_overflow(m_units, b.m_units, &r)) {
            m_units = r;
            m_places = qint8(m_places + b.m_places);
            return true;
        }
        return mulSlow(b);
    }
    bool divAssign(const Decimal& b);

    // The same as new values; nullopt on an overflow (and for div and mod, a zero divisor).
    static std::optional<Decimal> add(Decimal a, const Decimal& b)
    {
        return a.addAssign(b) ? std::optional(a) : std::nullopt;
    }
    static std::optional<Decimal> sub(Decimal a, const Decimal& b)
    {
        return a.subAssign(b) ? std::optional(a) : std::nullopt;
    }
    static std::optional<Decimal> mul(Decimal a, const Decimal& b)
    {
        return a.mulAssign(b) ? std::optional(a) : std::nullopt;
    }
    static std::optional<Decimal> div(Decimal a, const Decimal& b)
    {
        return a.divAssign(b) ? std::optional(a) : std::nullopt;
    }
    // The remainder with the sign of the divisor, as the classic xBase mod gives it.
    static std::optional<Decimal> mod(const Decimal& a, const Decimal& b);
    // The square root; nullopt for a negative number.
    static std::optional<Decimal> sqrt(const Decimal& a);
    Decimal negated() const;
    Decimal abs() const { return isNegative() ? negated() : *this; }
    Decimal truncated() const; // the whole-number part, toward zero
    // Rounded to `places` (0 to 18) decimals, half away from zero.
    std::optional<Decimal> rounded(int places) const;
    // The same as a count of 10^-places; nullopt when it leaves 64 bits.
    std::optional<qint64> scaled(int places) const
    {
        qint64 r;
        if (isShort() && m_places <= places && places <= kMaxShortPlaces
            && !__builtin_mul_overflow(m_units, detail::kPow10[places - m_places], &r))
            return r;
        return scaledSlow(places);
    }

    int compare(const Decimal& other) const;
    bool operator==(const Decimal& o) const { return compare(o) == 0; }
    bool operator<(const Decimal& o) const { return compare(o) < 0; }

    // The shortest text of the number (at most 28 significant digits, without
    // an exponent): "8", "-2.5", "0.0001".
    QString toString() const;
    // The number with exactly `places` decimals (after rounding): "2.68", "-3".
    QString toString(int places) const;
    // The length of toString(places), sign and point included.
    int textWidth(int places) const;
    // The nearest double (for storing in a numeric column).
    double toDouble() const
    {
        // Both operands exact: the quotient is the double nearest to the decimal.
        if (isShort() && m_units > -kExactInDouble && m_units < kExactInDouble)
            return double(m_units) / detail::kPow10d[m_places];
        return toDoubleSlow();
    }
    // Whole-number value when it is one within qint64; nullopt otherwise.
    std::optional<qint64> toInt() const;

    // The library's value of the number, whichever form holds it, and back
    // (nullopt outside the range).
    Wide wide() const;
    static std::optional<Decimal> fromWide(const Wide& w);
    // True while the short form holds the number, which is then
    // shortUnits() × 10^-shortPlaces() (fromScaled gives it back).
    bool isShort() const { return m_form == Form::Short; }
    qint64 shortUnits() const { return m_units; }
    int shortPlaces() const { return m_places; }

private:
    Decimal(qint64 units, int places)
        : m_units(units)
        , m_places(qint8(places))
    {
    }
    explicit Decimal(const Wide& w)
        : m_form(Form::Wide)
    {
        new (&m_w) Wide(w);
    }
    // The wide form w × 10^-shift.
    void setWide(const Wide& w, int shift = 0)
    {
        new (&m_w) Wide(w);
        m_form = Form::Wide;
        m_places = qint8(shift);
    }
    enum class Form : qint8 { Short, Wide, Ratio };
    // A ratio: the count (high, low) over den, times 10^-m_places (0 to kMaxRatioPlaces).
    struct Ratio {
        quint64 low;
        qint64 high;
        quint64 den;
    };
    static constexpr int kMaxRatioPlaces = 60;
    bool bothShort(const Decimal& b) const { return m_form == Form::Short && b.m_form == Form::Short; }
    void copyHeld(const Decimal& o)
    {
        if (m_form == Form::Wide)
            new (&m_w) Wide(o.m_w);
        else if (m_form == Form::Ratio)
            new (&m_r) Ratio(o.m_r);
    }
    // The ratio's count, and its parts of a number.
    detail::I128 ratioCount() const { return (detail::I128(m_r.high) << 64) | detail::I128(m_r.low); }
    void setRatio(detail::I128 count, quint64 den, int places)
    {
        new (&m_r) Ratio { quint64(count), qint64(count >> 64), den };
        m_form = Form::Ratio;
        m_places = qint8(places);
    }
    // A short number or a ratio as count / den × 10^-places.
    void ratioParts(detail::I128* count, quint64* den, int* places) const;
    // The ratios' steps; false when the result would leave the ratio's
    // integers (the caller then works in the wide form).
    bool ratioAdd(const Decimal& b, bool subtract);
    bool ratioMul(const Decimal& b);
    bool ratioDiv(const Decimal& b);
    // The value with its pending power of ten applied (of any form).
    Wide plain() const;
    // The library's number without the pending places (m_places): the wide
    // form's own, the short form's count, or the ratio's quotient.
    Wide digits() const;
    void normalize();
    static constexpr qint64 kExactInDouble = qint64(1) << 53;
    // Both short, aligned to the longer places in 64 bits; false when that overflows.
    bool addShort(const Decimal& b, bool subtract)
    {
        const int places = m_places > b.m_places ? m_places : b.m_places;
        qint64 x, y, r;
        if (__builtin_mul_overflow(m_units, detail::kPow10[places - m_places], &x)
            || __builtin_mul_overflow(b.m_units, detail::kPow10[places - b.m_places], &y)
            || (subtract ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r)))
            return false;
        m_units = r;
        m_places = qint8(places);
        return true;
    }
    bool addSlow(const Decimal& b, bool subtract);
    bool mulSlow(const Decimal& b);
    std::optional<qint64> scaledSlow(int places) const;
    double toDoubleSlow() const;
    // Turns the number into the wide form.
    void widen();
    // This number, or a copy of it in the wide form when it is a ratio.
    Decimal unratioed() const;
    // After a wide operation: false when the value left the range.
    bool settle();

    qint64 m_units = 0; // the short form: m_units × 10^-m_places
    // In the wide form, a pending power of ten: the number is m_w × 10^-m_places,
    // so that places cost the library no pass of their own.
    qint8 m_places = 0;
    Form m_form = Form::Short;
    union {
        Wide m_w; // the wide form, alive while m_form is Wide
        Ratio m_r; // alive while m_form is Ratio
    };
};
// Forgetting a number frees nothing: values on a stack are simply dropped.
static_assert(std::is_trivially_destructible_v<Decimal::Wide>);

} // namespace payroll
