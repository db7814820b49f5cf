#include "payroll/formuladecimal.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace payroll {

namespace {

using Wide = Decimal::Wide;
using detail::I128;
__extension__ typedef unsigned __int128 U128;

using detail::kPow10;
using detail::kPow10d;

// The library multiplies and divides by a factor below 10^8 in one pass over
// its digits.
constexpr int kStep = 7;
constexpr quint64 kLimbFactor = 100000000ULL;

quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

U128 magnitude(I128 v)
{
    return v < 0 ? U128(0) - U128(v) : U128(v);
}

// 10^k for k from 0 to 38 (10^38 < 2^127).
constexpr std::array<U128, 39> kPow10Wide = [] {
    std::array<U128, 39> p {};
    p[0] = 1;
    for (size_t k = 1; k < p.size(); ++k)
        p[k] = p[k - 1] * 10;
    return p;
}();

// v × 10^k in 128 bits; false when it leaves them.
bool scaleUp(I128* v, int k)
{
    return k >= 0 && k < int(kPow10Wide.size()) && !__builtin_mul_overflow(*v, I128(kPow10Wide[size_t(k)]), v);
}

bool scaleUp(U128* v, int k)
{
    return k >= 0 && k < int(kPow10Wide.size()) && !__builtin_mul_overflow(*v, kPow10Wide[size_t(k)], v);
}

int digitCount(quint64 n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// 10^k exactly, for k from -kTable to kTable (the range and the working digits).
constexpr int kTable = Decimal::kMaxExponent + 64;
const Wide& tenTo(int k)
{
    static const std::vector<Wide> powers = [] {
        std::vector<Wide> p;
        p.reserve(2 * kTable + 1);
        for (int e = -kTable; e <= kTable; ++e)
            p.emplace_back(("1e" + std::to_string(e)).c_str());
        return p;
    }();
    return powers[size_t(std::clamp(k, -kTable, kTable) + kTable)];
}

// w × 10^k and w / 10^k (k ≥ 0), exactly while w has fewer digits than the
// library keeps. (The library's own division by a small integer may spoil
// its digits past the fortieth when the leading group of eight digits
// empties; a power of ten, a single digit, multiplies exactly.)
void mulPow10(Wide& w, int k)
{
    if (k <= 0)
        return;
    if (k <= kStep)
        w.mul_unsigned_long_long(quint64(kPow10[k]));
    else
        w *= tenTo(k);
}

void divPow10(Wide& w, int k)
{
    if (k > 0)
        w *= tenTo(-k);
}

Wide wideOf(qint64 units, int places)
{
    Wide w;
    w = static_cast<boost::long_long_type>(units);
    divPow10(w, places);
    return w;
}

// A 128-bit count of 10^-places, exactly.
Wide wideOf(I128 units, int places)
{
    const bool negative = units < 0;
    const U128 m = negative ? U128(0) - U128(units) : U128(units);
    // Two halves of at most 64 bits: |units| < 2^127 < 1.8 × 10^38.
    const U128 split = U128(kPow10[18]) * 10;
    Wide w;
    w = static_cast<boost::ulong_long_type>(quint64(m / split));
    mulPow10(w, 19);
    Wide low;
    low = static_cast<boost::ulong_long_type>(quint64(m % split));
    w += low;
    divPow10(w, places);
    if (negative)
        w.negate();
    return w;
}

// The greatest integer whose square is at most n.
quint64 isqrt(quint64 n)
{
    quint64 r = quint64(std::sqrt(double(n)));
    while (r > 0 && U128(r) * r > n)
        --r;
    while (U128(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The fraction above which a wide number with `digits` whole digits (1 to 19)
// shows, at 28 significant digits, as the next whole number: 1 - 5 × 10^(digits - 29).
const Wide& roundUpFraction(int digits)
{
    static const std::array<Wide, 20> fractions = [] {
        std::array<Wide, 20> f {};
        for (int d = 1; d < 20; ++d) {
            const std::string eps = "5e" + std::to_string(d - 1 - Decimal::kSignificantDigits);
            Wide one(1);
            one -= Wide(eps.c_str());
            f[size_t(d)] = one;
        }
        return f;
    }();
    return fractions[size_t(std::clamp(digits, 1, 19))];
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "[-]digits[.digits]" with an exponent when `allowExponent` (stored text of
// numbers): the number exactly, in the short form when it fits.
std::optional<Decimal> parseNumber(QStringView s, bool allowExponent)
{
    qsizetype i = 0;
    qsizetype end = s.size();
    while (i < end && isBlank(s[i]))
        ++i;
    while (end > i && isBlank(s[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // The significant digits, and how many of them stand after the point.
    std::string digits;
    qint64 places = 0;
    bool point = false;
    bool any = false;
    for (; i < end; ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            any = true;
            if (digits.empty() && c == QLatin1Char('0')) {
                if (point)
                    ++places;
                continue;
            }
            digits += char(c.unicode());
            if (point)
                ++places;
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
        qint64 e = 0;
        for (; i < end; ++i) {
            if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
                return std::nullopt;
            e = std::min<qint64>(e * 10 + (s[i].unicode() - '0'), 100000);
        }
        places -= expNeg ? -e : e;
    }
    // Trailing zeros carry nothing: 2.50 is 25 tenths.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --places;
    }
    if (digits.empty())
        return Decimal();
    const qint64 order = qint64(digits.size()) - 1 - places;
    if (order >= Decimal::kMaxExponent)
        return std::nullopt;
    if (order < -Decimal::kMaxExponent)
        return Decimal();
    if (digits.size() <= 18 && places <= Decimal::kMaxShortPlaces && qint64(digits.size()) - places <= 18) {
        qint64 units = 0;
        for (char d : digits)
            units = units * 10 + (d - '0');
        if (places < 0) {
            units *= kPow10[-places];
            places = 0;
        }
        return Decimal::fromScaled(negative ? -units : units, int(places));
    }
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(-places);
    return Decimal::fromWide(Decimal::Wide(text.c_str()));
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text)
{
    return parseNumber(text, false);
}

std::optional<Decimal> Decimal::fromDouble(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    if (d == 0)
        return Decimal();
    // Most stored numbers are short decimals: the fewest places whose integer
    // count divides back to exactly the same double is that decimal.
    constexpr double kExact = 9007199254740992.0; // 2^53
    for (int places = 0; places <= 15; ++places) {
        const double scaled = d * kPow10d[places];
        if (std::fabs(scaled) >= kExact)
            break;
        const double n = std::nearbyint(scaled);
        if (n / kPow10d[places] == d)
            return Decimal(qint64(n), places);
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

Decimal::Wide Decimal::wide() const
{
    return m_form == Form::Short ? wideOf(m_units, m_places) : plain();
}

Decimal::Wide Decimal::plain() const
{
    Wide w = digits();
    if (m_places > 0)
        divPow10(w, m_places);
    else
        mulPow10(w, -m_places);
    return w;
}

void Decimal::normalize()
{
    if (m_form == Form::Wide && m_places != 0)
        setWide(plain());
}

std::optional<Decimal> Decimal::fromWide(const Wide& w)
{
    Decimal d(w);
    if (!d.settle())
        return std::nullopt;
    return d;
}

Decimal::Wide Decimal::digits() const
{
    if (m_form == Form::Wide)
        return m_w;
    Wide w;
    if (m_form == Form::Short) {
        w = static_cast<boost::long_long_type>(m_units);
        return w;
    }
    // The quotient as a division of the library makes it, so that a ratio
    // shows the digits the same division in the wide form would.
    w = wideOf(ratioCount(), 0);
    if (m_r.den < kLimbFactor) {
        w.div_unsigned_long_long(m_r.den);
    } else {
        Wide d;
        d = static_cast<boost::ulong_long_type>(m_r.den);
        w /= d;
    }
    return w;
}

void Decimal::widen()
{
    if (m_form != Form::Wide)
        setWide(digits(), m_places);
}

Decimal Decimal::unratioed() const
{
    Decimal d(*this);
    if (m_form == Form::Ratio)
        d.widen();
    return d;
}

void Decimal::ratioParts(I128* count, quint64* den, int* places) const
{
    if (m_form == Form::Short) {
        *count = m_units;
        *den = 1;
    } else {
        *count = ratioCount();
        *den = m_r.den;
    }
    *places = m_places;
}

bool Decimal::ratioAdd(const Decimal& b, bool subtract)
{
    I128 x, y;
    quint64 dx, dy;
    int px, py;
    ratioParts(&x, &dx, &px);
    b.ratioParts(&y, &dy, &py);
    // Over the divisor of the ratio (the other one, when both are, must be the same).
    if (dx != dy && dx != 1 && dy != 1)
        return false;
    const quint64 den = std::max(dx, dy);
    const int places = std::max(px, py);
    I128 r;
    if (!scaleUp(&x, places - px) || !scaleUp(&y, places - py) || __builtin_mul_overflow(x, I128(den / dx), &x)
        || __builtin_mul_overflow(y, I128(den / dy), &y)
        || (subtract ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r)))
        return false;
    if (r == 0)
        *this = Decimal();
    else
        setRatio(r, den, places);
    return true;
}

bool Decimal::ratioMul(const Decimal& b)
{
    I128 x, y, r;
    quint64 dx, dy, den;
    int px, py;
    ratioParts(&x, &dx, &px);
    b.ratioParts(&y, &dy, &py);
    if (x == 0 || y == 0) {
        *this = Decimal();
        return true;
    }
    if (px + py > kMaxRatioPlaces || __builtin_mul_overflow(x, y, &r) || __builtin_mul_overflow(dx, dy, &den))
        return false;
    setRatio(r, den, px + py);
    return true;
}

bool Decimal::ratioDiv(const Decimal& b)
{
    I128 x, y;
    quint64 dx, dy;
    int px, py;
    ratioParts(&x, &dx, &px);
    b.ratioParts(&y, &dy, &py);
    // (x / dx) / (y / dy) = (x × dy) / (dx × |y|), the sign carried by the count.
    const U128 divisor = magnitude(y);
    quint64 den;
    if (divisor > std::numeric_limits<quint64>::max() || __builtin_mul_overflow(dx, quint64(divisor), &den)
        || __builtin_mul_overflow(x, I128(dy), &x))
        return false;
    if (y < 0)
        x = -x;
    int places = px - py;
    if (places < 0) {
        if (!scaleUp(&x, -places))
            return false;
        places = 0;
    }
    if (places > kMaxRatioPlaces)
        return false;
    if (x == 0)
        *this = Decimal();
    else
        setRatio(x, den, places);
    return true;
}

bool Decimal::settle()
{
    if (!m_w.isfinite())
        return false;
    if (m_w.iszero()) {
        *this = Decimal();
        return true;
    }
    if (m_places > 36 || m_places < -36)
        normalize();
    const auto order = m_w.order() - m_places;
    if (order >= kMaxExponent)
        return false;
    if (order < -kMaxExponent)
        *this = Decimal();
    return true;
}

bool Decimal::addSlow(const Decimal& b, bool subtract)
{
    if (m_form != Form::Wide && b.m_form != Form::Wide && (m_form == Form::Ratio || b.m_form == Form::Ratio)
        && ratioAdd(b, subtract))
        return true;
    const Wide bw = b.wide();
    widen();
    normalize();
    if (subtract)
        m_w -= bw;
    else
        m_w += bw;
    return settle();
}

namespace {

// A count of 10^-places without the zeros it ends in.
void stripZeros(qint64* units, int* places)
{
    while (*places > 0 && *units % 10 == 0) {
        *units /= 10;
        --*places;
    }
}

} // namespace

bool Decimal::mulSlow(const Decimal& b)
{
    if (m_form == Form::Ratio || b.m_form == Form::Ratio) {
        if (m_form != Form::Wide && b.m_form != Form::Wide && ratioMul(b))
            return true;
        // With a wide number, or beyond the ratio's integers: the ratios in the wide form.
        if (m_form == Form::Ratio)
            widen();
        return mulSlow(b.unratioed());
    }
    if (bothShort(b)) {
        const I128 product = I128(m_units) * I128(b.m_units);
        const int places = m_places + b.m_places;
        if (product >= I128(std::numeric_limits<qint64>::min())
            && product <= I128(std::numeric_limits<qint64>::max())) {
            qint64 units = qint64(product);
            int p = places;
            stripZeros(&units, &p);
            if (p <= kMaxShortPlaces) {
                m_units = units;
                m_places = qint8(p);
                return true;
            }
        }
        // The exact product, up to 38 digits.
        setWide(wideOf(product, 0), places);
        return settle();
    }
    // A wide number times a short factor of up to eight digits: one pass.
    const Decimal& shortOne = m_form == Form::Wide ? b : *this;
    if (shortOne.isShort() && magnitude(shortOne.m_units) < kLimbFactor) {
        const qint64 units = shortOne.m_units;
        const int places = shortOne.m_places;
        if (units == 0) {
            *this = Decimal();
            return true;
        }
        if (isShort())
            setWide(b.m_w, b.m_places);
        m_w.mul_unsigned_long_long(magnitude(units));
        m_places = qint8(m_places + places);
        if (units < 0)
            m_w.negate();
        return settle();
    }
    const Wide bw = b.digits();
    widen();
    m_w *= bw;
    m_places = qint8(m_places + b.m_places);
    return settle();
}

bool Decimal::divAssign(const Decimal& b)
{
    if (b.isZero())
        return false;
    if (bothShort(b)) {
        if (m_units == 0)
            return true;
        // An exact quotient stays short. With d = 2^a × 5^b × r, r prime to
        // 10, n / d ends exactly when r divides n, after max(a, b) places.
        const bool negative = (m_units < 0) != (b.m_units < 0);
        const quint64 n = magnitude(m_units), d = magnitude(b.m_units);
        int places = m_places - b.m_places;
        bool exact = true;
        quint64 q;
        if (n % d == 0) {
            q = n / d;
        } else {
            const int twos = std::countr_zero(d);
            quint64 rest = d >> twos;
            int fives = 0;
            while (rest % 5 == 0) {
                rest /= 5;
                ++fives;
            }
            const int k = std::max(twos, fives);
            // n / d = (n / r) × (10^k / (2^a × 5^b)) × 10^-k
            exact = n % rest == 0 && k <= 18 && !__builtin_mul_overflow(n / rest, quint64(kPow10[k]) / (d / rest), &q);
            places += k;
        }
        if (exact && places < 0) {
            exact = -places <= 18 && !__builtin_mul_overflow(q, quint64(kPow10[-places]), &q);
            places = 0;
        }
        if (exact && q <= quint64(std::numeric_limits<qint64>::max())) {
            qint64 units = negative ? -qint64(q) : qint64(q);
            stripZeros(&units, &places);
            if (places <= kMaxShortPlaces) {
                m_units = units;
                m_places = qint8(places);
                return true;
            }
        }
    }
    // A quotient that does not end: exactly, as a ratio, while its integers hold it.
    if (m_form != Form::Wide && b.m_form != Form::Wide && ratioDiv(b))
        return true;
    if (b.m_form == Form::Ratio)
        return divAssign(b.unratioed());
    // In the wide form. The places of both stay pending, so that a divisor of
    // up to eight digits costs the library one pass (its pass may spoil digits
    // past the fortieth, see mulPow10: far below the 28 shown).
    widen();
    if (b.isShort() && magnitude(b.m_units) < kLimbFactor) {
        m_w.div_unsigned_long_long(magnitude(b.m_units));
        if (b.m_units < 0)
            m_w.negate();
    } else {
        m_w /= b.digits();
    }
    m_places = qint8(m_places - b.m_places);
    return settle();
}

std::optional<Decimal> Decimal::mod(const Decimal& a, const Decimal& b)
{
    if (b.isZero())
        return std::nullopt;
    if (a.bothShort(b)) {
        // Both aligned to the longer places: the remainder is exact.
        const int places = std::max(a.m_places, b.m_places);
        const I128 x = I128(a.m_units) * kPow10[places - a.m_places];
        const I128 y = I128(b.m_units) * kPow10[places - b.m_places];
        I128 r = x % y;
        if (r != 0 && (r < 0) != (y < 0))
            r += y;
        if (r >= I128(std::numeric_limits<qint64>::min()) && r <= I128(std::numeric_limits<qint64>::max())) {
            qint64 units = qint64(r);
            int p = places;
            stripZeros(&units, &p);
            return Decimal(units, p);
        }
        return fromWide(wideOf(r, places));
    }
    // a - b × floor(a / b), which has the sign of b.
    const Wide x = a.wide(), y = b.wide();
    Wide q = x;
    q /= y;
    if (!q.isfinite())
        return std::nullopt;
    Wide whole;
    boost::multiprecision::backends::eval_floor(whole, q);
    Wide r = y;
    r *= whole;
    Wide out = x;
    out -= r;
    return fromWide(out);
}

std::optional<Decimal> Decimal::sqrt(const Decimal& a)
{
    if (a.isNegative())
        return std::nullopt;
    if (a.isZero())
        return Decimal();
    if (a.isShort()) {
        // A perfect square of a short number has a short root.
        quint64 n = quint64(a.m_units);
        int places = a.m_places;
        if (places % 2 == 0 || !__builtin_mul_overflow(n, quint64(10), &n)) {
            places += places % 2;
            const quint64 r = isqrt(n);
            if (U128(r) * r == n)
                return Decimal(qint64(r), places / 2);
        }
    }
    if (a.isShort()) {
        // The root of u × 10^e with e chosen for 36 or 37 digits: R = isqrt
        // of it and the next 18 digits from (N - R^2) / 2R, which is within
        // 10^-18 of the fraction, so ~35 digits in all. The library's root
        // takes ten multiplications.
        const quint64 u = quint64(a.m_units);
        int e = 37 - digitCount(u);
        if ((a.m_places + e) % 2 != 0)
            --e;
        U128 scale = 1;
        for (int i = 0; i < e; ++i)
            scale *= 10;
        const U128 n = U128(u) * scale;
        U128 r = U128(std::sqrt(static_cast<long double>(n)));
        while (r * r > n)
            --r;
        while ((r + 1) * (r + 1) <= n)
            ++r;
        const U128 billionBillion = U128(kPow10[18]);
        const U128 fraction = (n - r * r) * billionBillion / (2 * r);
        // Those digits exactly, as a count over 1.
        Decimal root;
        root.setRatio(I128(r * billionBillion + fraction), 1, 18 + (a.m_places + e) / 2);
        return root;
    }
    Wide w = a.plain();
    w.calculate_sqrt();
    return fromWide(w);
}

Decimal Decimal::negated() const
{
    if (isShort() && m_units != std::numeric_limits<qint64>::min())
        return Decimal(-m_units, m_places);
    Decimal d(*this);
    if (m_form == Form::Ratio && ratioCount() != std::numeric_limits<I128>::min()) {
        d.setRatio(-ratioCount(), m_r.den, m_places);
        return d;
    }
    d.widen();
    d.m_w.negate();
    return d;
}

Decimal Decimal::truncated() const
{
    if (isShort())
        return Decimal(m_units / kPow10[m_places], 0);
    if (m_form == Form::Ratio) {
        U128 unit = m_r.den;
        if (!scaleUp(&unit, m_places))
            return Decimal(); // a divisor beyond any count (2^127): no whole part
        const U128 whole = magnitude(ratioCount()) / unit;
        const I128 signedWhole = isNegative() ? -I128(whole) : I128(whole);
        if (whole < U128(kPow10[18]))
            return Decimal(qint64(signedWhole), 0);
        return Decimal(wideOf(signedWhole, 0));
    }
    const Wide whole = plain().extract_integer_part();
    if (whole.iszero())
        return Decimal();
    if (whole.order() < 18)
        return Decimal(qint64(whole.extract_signed_long_long()), 0);
    return Decimal(whole);
}

std::optional<qint64> Decimal::scaledSlow(int places) const
{
    places = std::clamp(places, 0, kMaxShortPlaces);
    if (isShort()) {
        if (m_places <= places) {
            qint64 r;
            if (__builtin_mul_overflow(m_units, kPow10[places - m_places], &r))
                return std::nullopt;
            return r;
        }
        const qint64 unit = kPow10[m_places - places];
        const qint64 q = m_units / unit, rest = m_units % unit;
        const quint64 twice = magnitude(rest) * 2;
        if (twice >= quint64(unit))
            return q + (m_units < 0 ? -1 : 1);
        return q;
    }
    // A wide number as it shows at 28 significant digits, then rounded: the
    // digit after the last place decides, unless the digits below it are
    // nines all the way to the 28th, which then carry into it.
    if (places >= 18)
        return std::nullopt;
    if (m_form == Form::Ratio) {
        // The same rule on the exact quotient: z = |count| × 10^(places + 1 - m_places) / den
        // as its whole part n and the remainder over `unit`.
        U128 count = magnitude(ratioCount());
        U128 unit = m_r.den;
        const int k = places + 1 - m_places;
        if (k >= 0 && !scaleUp(&count, k))
            return std::nullopt; // z at or above 2^128 / 2^64: far beyond 10^19
        if (k < 0 && !scaleUp(&unit, -k))
            return 0; // a divisor beyond any count (2^127): z is below 1
        const U128 whole = count / unit, rest = count % unit;
        if (whole >= U128(kPow10[18]) * 10)
            return std::nullopt;
        quint64 n = quint64(whole);
        // rest / unit at or above 1 - 5 × 10^(digits - 29) shows as the next
        // whole number: unit - rest ≤ unit / (2 × 10^(28 - digits)).
        if (n % 10 == 4 && unit - rest <= unit / (U128(2) * kPow10Wide[size_t(28 - digitCount(n))]))
            ++n;
        const quint64 q = n / 10 + (n % 10 >= 5 ? 1 : 0);
        return isNegative() ? -qint64(q) : qint64(q);
    }
    if (m_w.order() - m_places >= 18 - places)
        return std::nullopt;
    Wide z = m_w;
    if (z.isneg())
        z.negate();
    // Its pending places taken along: often no pass at all.
    const int k = places + 1 - m_places;
    if (k > 0)
        mulPow10(z, k);
    else
        divPow10(z, -k);
    const Wide whole = z.extract_integer_part();
    quint64 n = whole.iszero() ? 0 : quint64(whole.extract_unsigned_long_long());
    if (n % 10 == 4) {
        Wide fraction = z;
        fraction -= whole;
        if (fraction.compare(roundUpFraction(digitCount(n))) >= 0)
            ++n;
    }
    const quint64 q = n / 10 + (n % 10 >= 5 ? 1 : 0);
    if (q > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return isNegative() ? -qint64(q) : qint64(q);
}

std::optional<Decimal> Decimal::rounded(int places) const
{
    places = std::clamp(places, 0, kMaxShortPlaces);
    if (isShort() && m_places <= places)
        return *this;
    if (const std::optional<qint64> n = scaled(places)) {
        qint64 units = *n;
        int p = places;
        stripZeros(&units, &p);
        return Decimal(units, p);
    }
    // Beyond 64 bits: the places of a number this large are below its 28 digits.
    Wide y = plain();
    const bool negative = y.isneg();
    if (negative)
        y.negate();
    mulPow10(y, places);
    Wide whole = y.extract_integer_part();
    Wide fraction = y;
    fraction -= whole;
    if (fraction.compare(Wide(0.5)) >= 0)
        whole += Wide(1);
    divPow10(whole, places);
    if (negative)
        whole.negate();
    return fromWide(whole);
}

int Decimal::compare(const Decimal& other) const
{
    if (bothShort(other)) {
        if (m_places == other.m_places)
            return m_units < other.m_units ? -1 : (m_units > other.m_units ? 1 : 0);
        const int places = std::max(m_places, other.m_places);
        const I128 x = I128(m_units) * kPow10[places - m_places];
        const I128 y = I128(other.m_units) * kPow10[places - other.m_places];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = wide().compare(other.wide());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

QString shortText(qint64 units, int places, int exactPlaces)
{
    QString digits = QString::number(magnitude(units));
    if (digits.size() <= places)
        digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
    QString whole = digits.left(digits.size() - places);
    QString fraction = digits.right(places);
    if (exactPlaces < 0) {
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    } else {
        fraction = fraction.leftJustified(exactPlaces, QLatin1Char('0'));
    }
    QString out = units < 0 ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}

} // namespace

QString Decimal::toString() const
{
    if (isShort())
        return shortText(m_units, m_places, -1);
    // The 28 significant digits in plain decimal notation.
    const std::string sci = plain().str(kSignificantDigits - 1, std::ios_base::scientific);
    const size_t e = sci.find('e');
    if (e == std::string::npos)
        return QString::fromStdString(sci);
    const bool negative = !sci.empty() && sci[0] == '-';
    std::string mantissa;
    for (size_t i = 0; i < e; ++i) {
        if (sci[i] >= '0' && sci[i] <= '9')
            mantissa += sci[i];
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa == "0")
        return QStringLiteral("0");
    // value = 0.m1m2... × 10^(exponent + 1)
    const int point = exponent + 1;
    std::string out;
    if (point <= 0)
        out = "0." + std::string(size_t(-point), '0') + mantissa;
    else if (size_t(point) >= mantissa.size())
        out = mantissa + std::string(size_t(point) - mantissa.size(), '0');
    else
        out = mantissa.substr(0, size_t(point)) + "." + mantissa.substr(size_t(point));
    return QString::fromStdString((negative ? "-" : "") + out);
}

QString Decimal::toString(int places) const
{
    places = std::clamp(places, 0, kMaxShortPlaces);
    const std::optional<Decimal> r = rounded(places);
    if (!r)
        return toString();
    if (r->isShort())
        return shortText(r->m_units, r->m_places, places);
    // A number too large for 64 bits at these places: its places are zeros.
    const QString whole = r->toString();
    return places == 0 || whole.contains(QLatin1Char('.'))
        ? whole
        : whole + QLatin1Char('.') + QString(places, QLatin1Char('0'));
}

int Decimal::textWidth(int places) const
{
    places = std::clamp(places, 0, kMaxShortPlaces);
    if (const std::optional<qint64> n = scaled(places)) {
        const quint64 m = magnitude(*n);
        const int whole = std::max(1, digitCount(m) - places);
        return (*n < 0 ? 1 : 0) + whole + (places > 0 ? 1 + places : 0);
    }
    return int(toString(places).size());
}

double Decimal::toDoubleSlow() const
{
    return toString().toDouble();
}

std::optional<qint64> Decimal::toInt() const
{
    if (isShort()) {
        if (m_units % kPow10[m_places] != 0)
            return std::nullopt;
        return m_units / kPow10[m_places];
    }
    const Wide w = plain();
    if (!w.isint() || w.order() >= 18)
        return std::nullopt;
    return qint64(w.extract_signed_long_long());
}

} // namespace payroll
