#pragma once

// The decimal numbers of salary formulas and salary items.
//
// A value is an exact count of 10^-10 held in a 128-bit integer, so that sums
// of money come out to the cent (binary floating point cannot hold 0.1 or
// 2.675). The range is below 10^24 either way, far beyond any item width;
// every operation that would leave it reports an overflow instead of wrapping.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

namespace payroll {

class Decimal {
public:
    __extension__ typedef __int128 Raw;
    static constexpr int kPlaces = 10;

    constexpr Decimal() = default;
    static Decimal fromInt(qint64 n);
    // A count of 10^-10; nullopt outside the range.
    static std::optional<Decimal> fromRaw(Raw raw);
    // "[-]digits[.digits]" or "[-].digits", blanks around allowed; digits past the
    // tenth place round half away from zero. nullopt for anything else or out of range.
    static std::optional<Decimal> parse(QStringView text);
    // A stored double as the decimal it was written from (15 significant digits).
    static std::optional<Decimal> fromDouble(double d);
    // A stored field: null and empty text read 0; numbers and numeric text convert;
    // anything else is nullopt.
    static std::optional<Decimal> fromVariant(const QVariant& v);

    Raw raw() const { return m_raw; }
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }

    // Arithmetic; nullopt on overflow (and for div and mod, on a zero divisor).
    // Both operands are below 10^34 raw: a sum or difference cannot wrap.
    static std::optional<Decimal> add(Decimal a, Decimal b) { return checked(a.m_raw + b.m_raw); }
    static std::optional<Decimal> sub(Decimal a, Decimal b) { return checked(a.m_raw - b.m_raw); }
    static std::optional<Decimal> mul(Decimal a, Decimal b) { return checked(mulRaw(a.m_raw, b.m_raw)); }
    // The last place rounded half away from zero.
    static std::optional<Decimal> div(Decimal a, Decimal b) { return checked(divRaw(a.m_raw, b.m_raw)); }
    // The remainder with the sign of the divisor, as the classic xBase mod gives it.
    static std::optional<Decimal> mod(Decimal a, Decimal b);
    // The square root, last place rounded; nullopt for a negative number.
    static std::optional<Decimal> sqrt(Decimal a);
    Decimal negated() const;
    Decimal abs() const;
    Decimal truncated() const; // the whole-number part, toward zero
    // Rounded to `places` (0 to 10) decimals, half away from zero.
    std::optional<Decimal> rounded(int places) const { return checked(roundedRaw(m_raw, places)); }

    int compare(Decimal other) const { return m_raw < other.m_raw ? -1 : (m_raw > other.m_raw ? 1 : 0); }
    bool operator==(const Decimal& o) const { return m_raw == o.m_raw; }
    bool operator<(const Decimal& o) const { return m_raw < o.m_raw; }

    // The shortest text that reads back as the same number: "8", "-2.5", "0.0001".
    QString toString() const;
    // The number with exactly `places` decimals (after rounding): "2.68", "-3".
    QString toString(int places) const;
    // The length of toString(places), sign and point included, without building it.
    int textWidth(int places) const;
    // The number of digits of the whole-number part (1 for 0.5).
    int wholeDigits() const;
    // The nearest double (for storing in a numeric column).
    double toDouble() const;
    // Whole-number value when it is one within qint64; nullopt otherwise.
    std::optional<qint64> toInt() const;

private:
    constexpr explicit Decimal(Raw raw)
        : m_raw(raw)
    {
    }
    // Magnitudes stay below 10^34 raw (10^24 as values).
    static constexpr Raw kRawLimit = Raw(10000000000000000LL) * Raw(10000000000000000LL) * 100;
    // The operations below return a bare count, kRawLimit when there is no
    // result: a 128-bit integer comes back in two registers, where an
    // optional comes back through memory and stalls the caller that reads it
    // whole. The inline wrappers above turn it into the optional in place.
    static std::optional<Decimal> checked(Raw r)
    {
        if (r >= kRawLimit || r <= -kRawLimit)
            return std::nullopt;
        return Decimal(r);
    }
    static Raw mulRaw(Raw a, Raw b);
    static Raw divRaw(Raw a, Raw b);
    static Raw roundedRaw(Raw r, int places);
    Raw m_raw = 0;
};

} // namespace payroll
