#pragma once
// Exact arithmetic of the tax computations. Amounts are whole yen; every quotient is kept as a
// fraction until the law's rounding is applied, so no binary fraction ever moves a yen:
//   T(x): x + 0.0001 truncated toward zero, the same for negative x (T(−x) = −T(x));
//   M(x): x rounded to four decimal places, as the four-decimal money type holds it.
#include <cstdint>

namespace koeki::tax {

using Wide = __int128;

struct Fraction {
    Wide num = 0;
    Wide den = 1; // above 0
};

inline Fraction frac(Wide num, Wide den = 1) {
    return den < 0 ? Fraction{-num, -den} : Fraction{num, den};
}
inline Fraction times(Fraction a, Fraction b) {
    return {a.num * b.num, a.den * b.den};
}
inline Fraction over(Fraction a, Fraction b) {
    return frac(a.num * b.den, a.den * b.num);
}
// Sums are kept in lowest terms, so adding many of them does not outgrow 128 bits.
inline Fraction lowest(Fraction a) {
    Wide x = a.num < 0 ? -a.num : a.num, y = a.den;
    while (y) {
        Wide t = x % y;
        x = y;
        y = t;
    }
    return x > 1 ? Fraction{a.num / x, a.den / x} : a;
}
inline Fraction plus(Fraction a, Fraction b) {
    return lowest({a.num * b.den + b.num * a.den, a.den * b.den});
}

inline std::int64_t truncT(Fraction x) {
    Wide a = x.num < 0 ? -x.num : x.num;
    Wide v = (a * 10000 + x.den) / (x.den * 10000);
    return static_cast<std::int64_t>(x.num < 0 ? -v : v);
}

// Rounded half away from zero to four decimals.
inline Fraction roundM(Fraction x) {
    Wide a = x.num < 0 ? -x.num : x.num;
    Wide v = (2 * a * 10000 + x.den) / (2 * x.den);
    return {x.num < 0 ? -v : v, 10000};
}

// A ratio as the money type holds it: the quotient rounded to four decimals, in ten-thousandths;
// 0 when the denominator is not above 0.
inline std::int64_t ratio4(std::int64_t num, std::int64_t den) {
    if (den <= 0)
        return 0;
    return static_cast<std::int64_t>(roundM(frac(num, den)).num);
}

// Whole yen rounded half away from zero (for figures printed without the law's truncation).
inline std::int64_t roundYen(Fraction x) {
    Wide a = x.num < 0 ? -x.num : x.num;
    Wide v = (2 * a + x.den) / (2 * x.den);
    return static_cast<std::int64_t>(x.num < 0 ? -v : v);
}

} // namespace koeki::tax
