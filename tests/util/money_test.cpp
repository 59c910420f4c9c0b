#include "util/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <type_traits>

using namespace koeki::util;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Amounts never come from floating point, not even by accident.
static_assert(!std::is_constructible_v<Money, double>);
static_assert(!std::is_constructible_v<Money, float>);
static_assert(!std::is_convertible_v<int64_t, Money>);
static_assert(std::is_constructible_v<Money, int>);

TEST(MoneyTest, Arithmetic) {
    Money a = Money::yen(1000);
    const Money b(250);
    EXPECT_EQ((a + b).yen(), 1250);
    EXPECT_EQ((a - b).yen(), 750);
    EXPECT_EQ((b - a).yen(), -750);
    EXPECT_EQ((-a).yen(), -1000);
    a += b;
    EXPECT_EQ(a.yen(), 1250);
    a -= Money(1250);
    EXPECT_TRUE(a.isZero());
    EXPECT_TRUE(Money().isZero());
    EXPECT_LT(Money(-1), Money(0));
    EXPECT_GT(Money(2), Money(1));
    EXPECT_EQ(Money(5), Money::yen(5));
    EXPECT_NE(Money(5), Money(-5));
}

TEST(MoneyTest, MulDivTruncatesTowardZeroForEitherSign) {
    struct Case {
        int64_t amount, num, den, expected;
    } cases[] = {
        {7, 1, 2, 3},         {-7, 1, 2, -3},
        {7, -1, 2, -3},       {7, 1, -2, -3},
        {-7, -1, 2, 3},       {1000, 8, 108, 74}, // tax included in 1,000 yen at 8 %: 74.07…
        {-1000, 8, 108, -74}, {1080, 100, 108, 1000},
        {0, 5, 3, 0},         {kMax, 3, 3, kMax}, // the product alone would not fit in 64 bits
        {kMin, 7, 7, kMin},   {1'000'000'000'000'000, 1'000'000, 3'000'000, 333'333'333'333'333},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money(c.amount).mulDivTrunc(c.num, c.den).yen(), c.expected)
            << c.amount << " * " << c.num << " / " << c.den;
}

TEST(MoneyTest, MulDivRefusesWhatItCannotRepresent) {
    EXPECT_THROW(Money(1).mulDivTrunc(1, 0), std::domain_error);
    EXPECT_THROW(Money(kMax).mulDivTrunc(2, 1), std::overflow_error);
    EXPECT_THROW(Money(kMin).mulDivTrunc(-1, 1), std::overflow_error);
}

TEST(MoneyTest, FormatsWithSeparatorsAndEitherNegativeSign) {
    struct Case {
        int64_t amount;
        const char* minus;
        const char* triangle;
    } cases[] = {
        {0, "0", "0"},
        {7, "7", "7"},
        {999, "999", "999"},
        {1000, "1,000", "1,000"},
        {1234567, "1,234,567", "1,234,567"},
        {-1234, "-1,234", "△1,234"},
        {-999, "-999", "△999"},
        {-100000, "-100,000", "△100,000"},
        {kMax, "9,223,372,036,854,775,807", "9,223,372,036,854,775,807"},
        {kMin, "-9,223,372,036,854,775,808", "△9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAmount(Money(c.amount)), c.minus);
        EXPECT_EQ(formatAmount(Money(c.amount), NegativeStyle::Triangle), c.triangle);
    }
}

TEST(MoneyTest, ParsesTypedAmounts) {
    struct Case {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"0", 0},
        {"1,234", 1234},
        {"-1234", -1234},
        {"△1,234", -1234},
        {"１２３", 123},
        {"－１２３", -123},
        {"1,234,567", 1234567},
        {" 1,200 ", 1200},
        {"　１２３　", 123},
        {"1200.00", 1200},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", kMax},
        {"-9,223,372,036,854,775,808", kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseAmount(c.text), Money(c.expected)) << c.text;
    }
}

TEST(MoneyTest, RejectsAnythingElse) {
    for (const char* text : {"",
                             " ",
                             "-",
                             "△",
                             "1200.5",
                             "1200.",
                             ".00",
                             "12,34",
                             "1,2345",
                             ",123",
                             "123,",
                             "1,234,56",
                             "1 234",
                             "+5",
                             "--1",
                             "- 1",
                             "1-",
                             "abc",
                             "1e3",
                             "¥100",
                             "１，２３４",
                             "9223372036854775808",
                             "-9223372036854775809",
                             "99999999999999999999"})
        EXPECT_FALSE(parseAmount(text).has_value()) << text;
}

TEST(MoneyTest, FormattedAmountsParseBack) {
    for (const int64_t v : {int64_t{0}, int64_t{-1}, int64_t{1000}, int64_t{-1234567}, kMax, kMin}) {
        EXPECT_EQ(parseAmount(formatAmount(Money(v))), Money(v));
        EXPECT_EQ(parseAmount(formatAmount(Money(v), NegativeStyle::Triangle)), Money(v));
    }
}

} // namespace
