#include "util/text.h"

#include "util/cp932.h"

#include <gtest/gtest.h>

using namespace koeki::util;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(TextTest, RemoveBlanksDeletesBothWidthsEverywhere) {
    const TextCase cases[] = {
        {"　社団法人　 ○○会 ", "社団法人○○会"},
        {"", ""},
        {"　 　", ""},
        {"ABC", "ABC"},
        {"a\tb", "a\tb"}, // only blanks, not other white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(removeBlanks(c.input), c.expected) << c.input;
}

TEST(TextTest, StatementNameKeepsIndentationAndDropsTheFirstPart) {
    const TextCase cases[] = {
        {"　　建物／減価償却累計額", "　　減価償却累計額"},
        {" 建物／償却", " 償却"},
        {"　建物", "　建物"},                  // no slash: unchanged
        {"建物/償却", "建物/償却"},            // an ASCII slash is not the separator
        {"　 建物 ／償却", "  　償却"},        // all blanks of the name, half-width ones first
        {"　建物／減価 償却", " 　減価 償却"}, // blanks after the slash count and stay
        {"資産／建物／償却", "建物／償却"},    // only the first slash
        {"建物／", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementName(c.input), c.expected) << c.input;
}

TEST(TextTest, StatementNameCutsTheTextAfterTheSlashTo100Bytes) {
    std::string kana;
    for (int i = 0; i < 60; ++i)
        kana += "あ";
    const std::string even = statementName("建物／" + kana);
    EXPECT_EQ(cp932Width(even), 100);
    // An odd byte before the kana: a two-byte character may not straddle the limit.
    const std::string odd = statementName("　建物／a" + kana);
    EXPECT_EQ(odd.substr(0, 4), "　a");
    EXPECT_EQ(cp932Width(odd), 2 + 99);
}

TEST(TextTest, TrimBlanksTouchesTheEndsOnly) {
    const TextCase cases[] = {
        {"　 社団　法人 　", "社団　法人"}, {"", ""}, {"　", ""}, {"a", "a"}, {" \ta\t ", "\ta\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimBlanks(c.input), c.expected) << c.input;
}

TEST(TextTest, IsDigits) {
    for (const char* yes : {"0", "0123456789"})
        EXPECT_TRUE(isDigits(yes)) << yes;
    for (const char* no : {"", " 1", "1 ", "-1", "1.0", "１２", "a1"})
        EXPECT_FALSE(isDigits(no)) << no;
}

TEST(TextTest, ToHalfWidthDigits) {
    const TextCase cases[] = {
        {"０１２３４５６７８９", "0123456789"},
        {"－１，０００", "-1，000"}, // only digits and minus
        {"−５", "-5"},
        {"Ａ１あ", "Ａ1あ"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHalfWidthDigits(c.input), c.expected) << c.input;
}

} // namespace
