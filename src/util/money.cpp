/*
 * Exact integer arithmetic and texts for yen amounts. mulDivTrunc scales an amount by a ratio
 * without rounding error or silent overflow. formatAmount writes amounts with thousands commas and
 * the chosen negative sign, and parseAmount reads such texts back, along with plain digits and
 * decimal parts of zeros.
 */
#include "util/money.h"

#include "util/text.h"

#include <limits>
#include <stdexcept>

namespace koeki::util {

namespace {

constexpr std::string_view kTriangle = "△";

} // namespace

Money Money::mulDivTrunc(int64_t num, int64_t den) const {
    if (den == 0)
        throw std::domain_error("Money::mulDivTrunc: division by zero");
    // Almost every product fits in 64 bits, whose division truncates toward zero as well; only the
    // rest takes the slower 128-bit division.
    int64_t product = 0;
    // INT64_MIN / -1 does not fit in int64, so it is kept off the fast path; the slow path gives
    // 2^63 and throws overflow_error.
    if (!__builtin_mul_overflow(yen_, num, &product) && !(product == std::numeric_limits<int64_t>::min() && den == -1))
        return Money(product / den);
    // __int128 holds any int64 product; its division truncates toward zero for either sign.
    const __int128 result = static_cast<__int128>(yen_) * num / den;
    if (result > std::numeric_limits<int64_t>::max() || result < std::numeric_limits<int64_t>::min())
        throw std::overflow_error("Money::mulDivTrunc: result out of range");
    return Money(static_cast<int64_t>(result));
}

std::string formatAmount(Money m, NegativeStyle style) {
    const int64_t v = m.yen();
    // Unsigned magnitude so that the most negative value has one too.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits;
    int count = 0;
    do {
        // Digits are built from the right, with a comma before every fourth, seventh… digit:
        // 1234567 builds "765,432,1", which reversed is "1,234,567".
        if (count > 0 && count % 3 == 0)
            digits += ',';
        digits += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++count;
    } while (magnitude != 0);
    std::string out;
    if (v < 0)
        out = style == NegativeStyle::Triangle ? std::string(kTriangle) : std::string("-");
    out.append(digits.rbegin(), digits.rend());
    return out;
}

std::optional<Money> parseAmount(std::string_view text) {
    const std::string s = toHalfWidthDigits(trimBlanks(text));
    std::string_view rest = s;
    bool negative = false;
    if (rest.starts_with('-')) {
        negative = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with(kTriangle)) {
        negative = true;
        rest.remove_prefix(kTriangle.size());
    }

    if (const auto dot = rest.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = rest.substr(dot + 1);
        // "1200.00" becomes "1200"; "1200." and "12.50" are refused.
        if (fraction.empty() || fraction.find_first_not_of('0') != std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(0, dot);
    }
    if (rest.empty())
        return std::nullopt;

    // Digits with optional thousands separators: the first group 1..3 digits, the others exactly 3.
    const bool grouped = rest.find(',') != std::string_view::npos;
    uint64_t magnitude = 0;
    int groupLength = 0;
    bool firstGroup = true;
    for (const char c : rest) {
        if (c == ',') {
            // "12,345" passes. "1,23" fails at the end check, while "1234,567" and leading or
            // doubled commas fail here.
            if (groupLength == 0 || (firstGroup && groupLength > 3) || (!firstGroup && groupLength != 3))
                return std::nullopt;
            firstGroup = false;
            groupLength = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        // Keeps magnitude * 10 + 9 within 64 bits; amounts that large are refused anyway by the
        // int64 limit below.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        ++groupLength;
    }
    if (grouped && groupLength != 3)
        return std::nullopt;

    // The negative side reaches one further, so "-9223372036854775808" parses as INT64_MIN.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (magnitude > limit)
        return std::nullopt;
    if (negative)
        return Money(static_cast<int64_t>(0 - magnitude));
    return Money(static_cast<int64_t>(magnitude));
}

} // namespace koeki::util
