#include "util/cp932.h"

#include <gtest/gtest.h>

using namespace koeki::util;

namespace {

struct WidthCase {
    const char* text;
    int width;
};

class Cp932WidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Cp932WidthTest, CountsShiftJisBytes) {
    EXPECT_EQ(cp932Width(GetParam().text), GetParam().width) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cp932, Cp932WidthTest,
                         ::testing::Values(WidthCase{"", 0}, WidthCase{"abc 1", 5}, WidthCase{"ｱｲｳﾞ", 4},
                                           WidthCase{"あ漢字", 6}, WidthCase{"A漢ｶ", 4},
                                           WidthCase{"～－", 4},      // already CP932 forms
                                           WidthCase{"〜−‖—¢£¬", 14}, // normalised first
                                           WidthCase{"①㈱髙", 6},     // NEC and IBM extensions
                                           WidthCase{"a😀b", 4},       // unmappable counts 2
                                           WidthCase{"\x1A\x7F", 2}));

TEST(Cp932Test, NormalisesTheCharactersCp932SpellsDifferently) {
    EXPECT_EQ(normaliseForCp932("1〜2−3‖—¢£¬x"), "1～2－3∥―￠￡￢x");
    EXPECT_EQ(normaliseForCp932("～あ\xFF"), "～あ\xFF"); // other text and broken bytes untouched
}

TEST(Cp932Test, EncodesKnownBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"A漢ｶ", "A\x8A\xBF\xB6"},
        {"\\~", "\x5C\x7E"},
        {"〜−‖—", "\x81\x60\x81\x7C\x81\x61\x81\x5C"},
        {"¢£¬", "\x81\x91\x81\x92\x81\xCA"},
        {"①㈱髙", "\x87\x40\x87\x8A\xFB\xFC"},
        {"　", "\x81\x40"},
        // Control characters stay as they are (ICU's table alone would rotate them).
        {"\x1A\x1C\x7F", "\x1A\x1C\x7F"},
    };
    for (const auto& c : cases) {
        const Cp932Result r = encodeCp932(c.text);
        EXPECT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.bytes, c.bytes) << c.text;
    }
}

TEST(Cp932Test, ReportsTheFirstUnmappableCharacterByCodePointIndex) {
    struct Case {
        const char* text;
        char32_t bad;
        std::size_t index;
    } cases[] = {
        {"ab😀c😀", U'😀', 2},
        {"漢字ｶ€", U'€', 3},
        {"¥100", U'¥', 0},
        {"あ\xFFい", U'\uFFFD', 1}, // broken UTF-8 is never passed through
    };
    for (const auto& c : cases) {
        const Cp932Result r = encodeCp932(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_TRUE(r.bytes.empty()) << c.text;
        EXPECT_EQ(r.badChar, c.bad) << c.text;
        EXPECT_EQ(r.badIndex, c.index) << c.text;
    }
}

TEST(Cp932Test, DecodeRoundTripsEncodedText) {
    const std::string text = "社団法人　ｺｳｴｷ会 ①～－∥\\~\x1A\x7F\r\n";
    const Cp932Result r = encodeCp932(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(decodeCp932(r.bytes), text);
}

TEST(Cp932Test, DecodeReplacesInvalidBytes) {
    EXPECT_EQ(decodeCp932("a\xA0z"), "a\uFFFDz");       // unassigned single byte
    EXPECT_EQ(decodeCp932("a\x85\x40z"), "a\uFFFDz");   // unassigned pair
    EXPECT_EQ(decodeCp932("\x82\xA0\x81"), "あ\uFFFD"); // lead byte cut off at the end
    EXPECT_EQ(decodeCp932("\x81 x"), "\uFFFD x");       // the blank after a bad lead byte survives
}

TEST(Cp932Test, CutsOnCharacterBoundaries) {
    struct Case {
        const char* text;
        int max;
        const char* expected;
    } cases[] = {
        {"A漢ｶ字", 0, ""},     {"A漢ｶ字", 1, "A"},    {"A漢ｶ字", 2, "A"},      {"A漢ｶ字", 3, "A漢"},
        {"A漢ｶ字", 4, "A漢ｶ"}, {"A漢ｶ字", 5, "A漢ｶ"}, {"A漢ｶ字", 6, "A漢ｶ字"}, {"A漢ｶ字", 100, "A漢ｶ字"},
        {"A漢ｶ字", -1, ""},    {"〜〜", 3, "〜"}, // the input is cut, not its normalised form
        {"a😀b", 2, "a"},       {"a😀b", 3, "a😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutToCp932Width(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

TEST(Cp932Test, DescribesCodePoints) {
    EXPECT_EQ(describeCodePoint(U'①'), "「①」(U+2460)");
    EXPECT_EQ(describeCodePoint(U'😀'), "「😀」(U+1F600)");
    EXPECT_EQ(describeCodePoint(U'¥'), "「¥」(U+00A5)");
}

} // namespace
