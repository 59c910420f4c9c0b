#pragma once

// Whole yen, exactly. There is no conversion from floating point: a division that the rules need
// is a named, truncating call.

#include "util/errors.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace koeki::util {

// Sums that no longer fit in 64 bits stop with this message instead of wrapping around.
inline constexpr const char* kMsgAmountOverflow =
    "金額の合計が大きすぎるため計算できません。伝票の金額を確かめてください。";

// The largest amount a voucher side may carry: 13 digits, below 10 兆円.
inline constexpr int64_t kMaxVoucherAmount = 9'999'999'999'999;

class Money {
public:
    constexpr Money() = default;
    explicit constexpr Money(int64_t yen) : yen_(yen) {}
    template <std::floating_point T> Money(T) = delete;

    static constexpr Money yen(int64_t amount) { return Money(amount); }
    template <std::floating_point T> static Money yen(T) = delete;
    constexpr int64_t yen() const { return yen_; }
    constexpr bool isZero() const { return yen_ == 0; }

    // this * num / den computed exactly, truncated toward zero (-7 * 1 / 2 = -3).
    // Throws std::domain_error for den == 0 and std::overflow_error when the result does not fit.
    Money mulDivTrunc(int64_t num, int64_t den) const;

    // Checked: a result outside 64 bits throws Refusal(kMsgAmountOverflow).
    constexpr Money operator-() const {
        if (yen_ == INT64_MIN)
            throw Refusal(kMsgAmountOverflow);
        return Money(-yen_);
    }
    constexpr Money& operator+=(Money other) {
        int64_t sum = 0;
        if (__builtin_add_overflow(yen_, other.yen_, &sum))
            throw Refusal(kMsgAmountOverflow);
        yen_ = sum;
        return *this;
    }
    constexpr Money& operator-=(Money other) {
        int64_t difference = 0;
        if (__builtin_sub_overflow(yen_, other.yen_, &difference))
            throw Refusal(kMsgAmountOverflow);
        yen_ = difference;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    int64_t yen_ = 0;
};

enum class NegativeStyle { Minus, Triangle };

// "1,234,567"; negatives "-1,234" or "△1,234"; zero "0".
std::string formatAmount(Money m, NegativeStyle style = NegativeStyle::Minus);

// Typed or imported amounts: "1,234", "-1234", "△1,234", full-width digits and minus, blanks around.
// Commas must group by three. A decimal part is accepted only when it is all zeros ("1200.00").
std::optional<Money> parseAmount(std::string_view text);

} // namespace koeki::util
