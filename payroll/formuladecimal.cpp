#include "payroll/formuladecimal.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace payroll {

namespace {

__extension__ typedef unsigned __int128 U128;
using Raw = Decimal::Raw;

constexpr U128 pow10u(int n)
{
    U128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

constexpr U128 kScale = pow10u(Decimal::kPlaces); // 10^10
constexpr U128 kLimit = pow10u(34); // magnitudes stay below 10^34 raw, 10^24 as values
constexpr U128 kIntLimit = kLimit / kScale; // 10^24

U128 magnitude(Raw r)
{
    return r < 0 ? U128(0) - U128(r) : U128(r);
}

// Above the lowest qint64, which has no positive counterpart.
bool fitsInt64(Raw r)
{
    return r > Raw(std::numeric_limits<qint64>::min()) && r <= Raw(std::numeric_limits<qint64>::max());
}

// r % 10^10 with the sign of r, as C++ gives it: in 64 bits by a constant
// where r fits, which is a multiplication and not a library call.
Raw remainderOfScale(Raw r)
{
    return fitsInt64(r) ? Raw(qint64(r) % qint64(kScale)) : r % Raw(kScale);
}

// m / 10^10 and m % 10^10, in 64 bits where m fits.
U128 wholeOf(U128 m)
{
    return m <= U128(~quint64(0)) ? U128(quint64(m) / quint64(kScale)) : m / kScale;
}
U128 fractionOf(U128 m)
{
    return m <= U128(~quint64(0)) ? U128(quint64(m) % quint64(kScale)) : m % kScale;
}

// A magnitude known to be below kLimit, with its sign.
Raw signedRaw(U128 m, bool negative)
{
    return negative ? -Raw(m) : Raw(m);
}

// p / 10^K with its remainder in 64-bit steps, since a 128-bit division is a
// slow library call: 10^K is 2^K * 5^K, and with 5^K below 2^32 every limb of
// the long division by 5^K stays within 64 bits (and divides by a constant).
template <int K> U128 divPow10(U128 p, U128* rem)
{
    static_assert(K >= 0 && K <= 13);
    constexpr quint64 five = quint64(pow10u(K) >> K);
    const U128 low = p & ((U128(1) << K) - 1);
    const U128 x = p >> K;
    quint64 r = 0;
    U128 q = 0;
    for (int shift = 96; shift >= 0; shift -= 32) {
        const quint64 cur = (r << 32) | quint64((x >> shift) & 0xffffffffu);
        q = (q << 32) | U128(cur / five);
        r = cur % five;
    }
    if (rem)
        *rem = (U128(r) << K) | low;
    return q;
}

// The same for a number of places known only at run time.
U128 divPow10(U128 p, int k, U128* rem)
{
    switch (k) {
    case 0:
        return divPow10<0>(p, rem);
    case 1:
        return divPow10<1>(p, rem);
    case 2:
        return divPow10<2>(p, rem);
    case 3:
        return divPow10<3>(p, rem);
    case 4:
        return divPow10<4>(p, rem);
    case 5:
        return divPow10<5>(p, rem);
    case 6:
        return divPow10<6>(p, rem);
    case 7:
        return divPow10<7>(p, rem);
    case 8:
        return divPow10<8>(p, rem);
    case 9:
        return divPow10<9>(p, rem);
    default:
        return divPow10<10>(p, rem);
    }
}

constexpr quint64 kPow10[20]
    = { 1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
          10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
          10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL };

// A count of 10^-10 as digits times 10^-places with fewer places where its
// last digits are zeros (2.5 is 25 and 1 place): most factors and divisors of
// salary formulas are short, and short numbers multiply and divide in 64 bits.
void shorten(quint64 raw, quint64* digits, int* places)
{
    if (raw % 10000000000ULL == 0) { // a whole number
        *digits = raw / 10000000000ULL;
        *places = 0;
        return;
    }
    int zeros = 0;
    if (raw % 100000000ULL == 0) {
        raw /= 100000000ULL;
        zeros += 8;
    }
    if (zeros <= 6 && raw % 10000ULL == 0) {
        raw /= 10000ULL;
        zeros += 4;
    }
    if (zeros <= 8 && raw % 100ULL == 0) {
        raw /= 100ULL;
        zeros += 2;
    }
    if (zeros <= 9 && raw % 10ULL == 0) {
        raw /= 10ULL;
        zeros += 1;
    }
    *digits = raw;
    *places = Decimal::kPlaces - zeros;
}

// The integer square root of a 128-bit number, exactly, by Newton's method
// in integers from a start above the root. A double gives that start: its n
// and its root are each within 2^-53 of the truth, so the start lies just
// above the root and a step or two reach it (from a power of two it takes
// some ten, each a 128-bit division, which is a library call).
U128 isqrt(U128 n)
{
    if (n < 2)
        return n;
    U128 x = U128(std::sqrt(double(n)) * (1 + 0x1p-48)) + 1;
    for (;;) {
        const U128 y = (x + n / x) / 2;
        if (y >= x)
            return x;
        x = y;
    }
}

QString digitsOf(U128 m)
{
    if (m == 0)
        return QStringLiteral("0");
    char buf[48];
    int pos = sizeof buf;
    // 64-bit steps where they suffice: a 128-bit division is a library call.
    while (m > U128(~quint64(0))) {
        buf[--pos] = char('0' + int(m % 10));
        m /= 10;
    }
    for (quint64 n = quint64(m); n; n /= 10)
        buf[--pos] = char('0' + int(n % 10));
    return QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Digits with an optional point and an optional exponent (the exponent only
// for converting doubles); the value rounded to kPlaces.
std::optional<Decimal> parseNumber(QStringView s, bool allowExponent)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    qsizetype end = n;
    while (end > i && isBlank(s[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // The significant digits (at most 64 kept: later ones cannot reach the
    // tenth place of a number in range) and how many stand before the point.
    QVarLengthArray<char, 64> digits;
    qsizetype wholeDigits = 0;
    bool point = false;
    bool any = false;
    for (; i < end; ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            any = true;
            if (digits.isEmpty() && c == QLatin1Char('0') && !point)
                continue; // leading zeros of the whole part
            if (!point)
                ++wholeDigits;
            if (digits.size() < 64)
                digits.append(char(c.unicode() - '0'));
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < end) {
        if (!allowExponent || (s[i] != QLatin1Char('e') && s[i] != QLatin1Char('E')))
            return std::nullopt;
        ++i;
        bool expNeg = false;
        if (i < end && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
            expNeg = s[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= end)
            return std::nullopt;
        int e = 0;
        for (; i < end; ++i) {
            if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9') || e > 1000)
                return std::nullopt;
            e = e * 10 + (s[i].unicode() - '0');
        }
        wholeDigits += expNeg ? -e : e;
    }
    // value = 0.d1d2d3... * 10^wholeDigits; the raw count takes the digits down to 10^-10.
    const qsizetype keep = wholeDigits + Decimal::kPlaces;
    U128 m = 0;
    for (qsizetype k = 0; k < keep; ++k) {
        m = m * 10 + U128(k < digits.size() ? digits[k] : 0);
        if (m >= kLimit)
            return std::nullopt;
    }
    if (keep >= 0 && keep < digits.size() && digits[keep] >= 5)
        ++m;
    if (m >= kLimit)
        return std::nullopt;
    return Decimal::fromRaw(signedRaw(m, negative));
}

} // namespace

Decimal Decimal::fromInt(qint64 n)
{
    return Decimal(Raw(n) * Raw(kScale));
}

std::optional<Decimal> Decimal::fromRaw(Raw raw)
{
    if (magnitude(raw) >= kLimit)
        return std::nullopt;
    return Decimal(raw);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    return parseNumber(text, false);
}

std::optional<Decimal> Decimal::fromDouble(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // Most stored numbers are short decimals: the fewest places whose
    // integer count divides back to exactly the same double is that decimal.
    constexpr double kExact = 9007199254740992.0; // 2^53
    // Any decimal of up to ten places and fifteen digits gives back its exact
    // count of 10^-10 at once; a decimal that is no such number maps to another double.
    const double tenPlaces = d * 1e10;
    if (std::fabs(tenPlaces) < kExact) {
        const double n = std::nearbyint(tenPlaces);
        if (n / 1e10 == d)
            return Decimal(Raw(qint64(n)));
    }
    double scale = 1;
    for (int places = 0; places <= kPlaces; ++places, scale *= 10) {
        const double scaled = d * scale;
        if (std::fabs(scaled) >= kExact)
            break;
        const double n = std::nearbyint(scaled);
        if (n / scale == d)
            return fromRaw(Raw(qint64(n)) * Raw(kPow10[kPlaces - places]));
    }
    return parseNumber(QString::number(d, 'g', 15), true);
}

std::optional<Decimal> Decimal::fromVariant(const QVariant& v)
{
    // The stored types first, read in place: this runs for every name of
    // every formula of every row.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return fromInt(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Double:
        return fromDouble(*static_cast<const double*>(v.constData()));
    case QMetaType::Int:
        return fromInt(*static_cast<const int*>(v.constData()));
    case QMetaType::UnknownType:
        return Decimal();
    default:
        break;
    }
    if (v.isNull())
        return Decimal();
    switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Short:
        return fromInt(v.toLongLong());
    case QMetaType::Bool:
        return fromInt(v.toBool() ? 1 : 0);
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return Decimal();
        return parseNumber(s, true);
    }
    default:
        return std::nullopt;
    }
}

Decimal::Raw Decimal::mulRaw(Raw a, Raw b)
{
    static_assert(U128(kRawLimit) == kLimit);
    const bool negative = (a < 0) != (b < 0);
    const U128 A = magnitude(a), B = magnitude(b);
    constexpr U128 kWord = U128(1) << 64;
    if (A < kWord && B < kWord) {
        // a * b = a * bd * 10^-bp with b = bd * 10^-bp: one 64-by-64 product,
        // then a division by a power of ten only when b has places.
        quint64 bd;
        int bp;
        shorten(quint64(B), &bd, &bp);
        const U128 product = U128(quint64(A)) * U128(bd);
        U128 m = product;
        if (bp > 0) {
            U128 rest;
            if (product <= U128(~quint64(0))) {
                m = quint64(product) / kPow10[bp];
                rest = quint64(product) % kPow10[bp];
            } else {
                m = divPow10(product, bp, &rest);
            }
            if (rest * 2 >= kPow10[bp])
                ++m;
        }
        if (m >= kLimit)
            return Decimal::kRawLimit;
        return signedRaw(m, negative && m != 0);
    }
    const U128 ai = A / kScale, af = A % kScale, bi = B / kScale, bf = B % kScale;
    // A*B/S = ai*bi*S + ai*bf + af*bi + af*bf/S, each part within 128 bits.
    if (ai != 0 && bi > (kIntLimit - 1) / ai)
        return Decimal::kRawLimit;
    const U128 low = af * bf;
    U128 m = ai * bi * kScale + ai * bf + af * bi + low / kScale;
    if ((low % kScale) * 2 >= kScale)
        ++m;
    if (m >= kLimit)
        return Decimal::kRawLimit;
    return signedRaw(m, negative);
}

Decimal::Raw Decimal::divRaw(Raw a, Raw b)
{
    if (b == 0)
        return Decimal::kRawLimit;
    const bool negative = (a < 0) != (b < 0);
    const U128 A = magnitude(a), B = magnitude(b);
    U128 q, r;
    quint64 bd = 0;
    int bp = 0;
    if (B <= U128(~quint64(0)))
        shorten(quint64(B), &bd, &bp);
    // a / b = a * 10^bp / bd: in 64 bits when that fits (a divisor such as 60 or 21.75).
    if (bd != 0 && A <= U128(~quint64(0) / kPow10[bp])) {
        const quint64 n = quint64(A) * kPow10[bp];
        const quint64 q64 = n / bd, r64 = n % bd;
        q = q64 + (r64 >= bd - r64 ? 1 : 0);
        if (q >= kLimit)
            return Decimal::kRawLimit;
        return signedRaw(q, negative && q != 0);
    }
    if (A < (~U128(0)) / kScale) {
        const U128 n = A * kScale;
        q = n / B;
        r = n - q * B;
    } else {
        // Long division one decimal place at a time keeps every step within 128 bits.
        q = A / B;
        r = A % B;
        if (q >= kIntLimit)
            return Decimal::kRawLimit;
        for (int k = 0; k < kPlaces; ++k) {
            r *= 10;
            q = q * 10 + r / B;
            r %= B;
        }
    }
    if (r >= B - r) // r * 2 >= B without overflow
        ++q;
    if (q >= kLimit)
        return Decimal::kRawLimit;
    return signedRaw(q, negative);
}

std::optional<Decimal> Decimal::mod(Decimal a, Decimal b)
{
    if (b.m_raw == 0)
        return std::nullopt;
    // Both are counts of 10^-10: the remainder is exact. In 64 bits where
    // both fit (a 128-bit remainder is a library call); the lowest 64-bit
    // value is left to the wide path, as its remainder by -1 would trap.
    Raw r = fitsInt64(a.m_raw) && fitsInt64(b.m_raw) ? Raw(qint64(a.m_raw) % qint64(b.m_raw)) : a.m_raw % b.m_raw;
    if (r != 0 && ((r < 0) != (b.m_raw < 0)))
        r += b.m_raw;
    return Decimal(r);
}

std::optional<Decimal> Decimal::sqrt(Decimal a)
{
    if (a.m_raw < 0)
        return std::nullopt;
    const U128 A = U128(a.m_raw);
    // sqrt(A / S) * S = sqrt(A * S); for very large A fewer places are kept so
    // that A * 10^k stays within 128 bits. The bounds are worked out once: a
    // 128-bit division at run time is a library call.
    static constexpr auto kRoom = [] {
        std::array<U128, kPlaces + 1> room {};
        for (int k = 0; k <= kPlaces; ++k)
            room[k] = (~U128(0)) / pow10u(k);
        return room;
    }();
    int k = kPlaces;
    while (k > 0 && A >= kRoom[k])
        k -= 2;
    const U128 n = A * kPow10[k];
    U128 root = isqrt(n);
    if (n - root * root > root) // n >= (root + 1/2)^2
        ++root;
    root *= pow10u((kPlaces - k) / 2);
    return fromRaw(Raw(root));
}

Decimal Decimal::negated() const
{
    return Decimal(-m_raw);
}

Decimal Decimal::abs() const
{
    return Decimal(m_raw < 0 ? -m_raw : m_raw);
}

Decimal Decimal::truncated() const
{
    return Decimal(m_raw - remainderOfScale(m_raw));
}

Decimal::Raw Decimal::roundedRaw(Raw raw, int places)
{
    if (places >= kPlaces)
        return raw;
    if (places < 0)
        places = 0;
    const U128 unit = kPow10[kPlaces - places];
    U128 m = magnitude(raw);
    U128 rest;
    if (m <= U128(~quint64(0))) {
        // Constant divisors for the usual places: a multiplication, not a division.
        const quint64 m64 = quint64(m);
        switch (places) {
        case 0:
            rest = m64 % kPow10[10];
            break;
        case 1:
            rest = m64 % kPow10[9];
            break;
        case 2:
            rest = m64 % kPow10[8];
            break;
        case 3:
            rest = m64 % kPow10[7];
            break;
        case 4:
            rest = m64 % kPow10[6];
            break;
        default:
            rest = m64 % quint64(unit);
            break;
        }
    } else
        divPow10(m, kPlaces - places, &rest);
    if (rest == 0)
        return raw;
    m -= rest;
    if (rest * 2 >= unit)
        m += unit;
    if (m >= kLimit)
        return Decimal::kRawLimit;
    return signedRaw(m, raw < 0);
}

QString Decimal::toString() const
{
    const U128 m = magnitude(m_raw);
    QString whole = digitsOf(wholeOf(m));
    U128 frac = fractionOf(m);
    QString out = m_raw < 0 ? QStringLiteral("-") + whole : whole;
    if (frac == 0)
        return out;
    QString f = digitsOf(frac).rightJustified(kPlaces, QLatin1Char('0'));
    while (f.endsWith(QLatin1Char('0')))
        f.chop(1);
    return out + QLatin1Char('.') + f;
}

QString Decimal::toString(int places) const
{
    if (places < 0)
        places = 0;
    if (places > kPlaces)
        places = kPlaces;
    const Decimal r = rounded(places).value_or(*this);
    const U128 m = magnitude(r.m_raw);
    QString out = (r.m_raw < 0 ? QStringLiteral("-") : QString()) + digitsOf(wholeOf(m));
    if (places == 0)
        return out;
    const QString f = digitsOf(fractionOf(m)).rightJustified(kPlaces, QLatin1Char('0'));
    return out + QLatin1Char('.') + f.left(places);
}

int Decimal::textWidth(int places) const
{
    places = std::clamp(places, 0, int(kPlaces));
    const Decimal r = rounded(places).value_or(*this);
    return (r.m_raw < 0 ? 1 : 0) + r.wholeDigits() + (places > 0 ? 1 + places : 0);
}

int Decimal::wholeDigits() const
{
    const U128 m = magnitude(m_raw);
    U128 whole = m <= U128(~quint64(0)) ? U128(quint64(m) / quint64(kScale)) : divPow10<Decimal::kPlaces>(m, nullptr);
    int cut = 0;
    while (whole > U128(~quint64(0))) {
        whole = divPow10<1>(whole, nullptr);
        ++cut;
    }
    const quint64 w = quint64(whole);
    int digits = 1;
    while (digits < 20 && w >= kPow10[digits])
        ++digits;
    return digits + cut;
}

double Decimal::toDouble() const
{
    // Both operands exact: the quotient is the double nearest to the decimal.
    constexpr Raw kExact = Raw(1) << 53;
    if (m_raw > -kExact && m_raw < kExact)
        return double(qint64(m_raw)) / double(qint64(kScale));
    return toString().toDouble();
}

std::optional<qint64> Decimal::toInt() const
{
    if (remainderOfScale(m_raw) != 0)
        return std::nullopt;
    if (fitsInt64(m_raw))
        return qint64(m_raw) / qint64(kScale);
    const Raw whole = m_raw / Raw(kScale);
    if (whole > Raw(std::numeric_limits<qint64>::max()) || whole < Raw(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(whole);
}

} // namespace payroll
