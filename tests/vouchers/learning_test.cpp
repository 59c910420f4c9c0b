/*
 * Tests the learning store behind voucher entry: a debit box of recently used debit accounts
 * ranked by recency and capped in size, a credit box kept for each debit account, and a dictionary
 * of descriptions for each debit and credit pair. Each test opens a fresh test::Installation and
 * works only on its store, so learnt rows never carry from one test to the next. The last test
 * checks that rebuildLearning drops rows learnt by hand and derives all three from the stored
 * voucher lines.
 */
#include "support/installation.h"
#include "util/errors.h"
#include "vouchers/learning.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::vouchers;

namespace {

// Flattens a box to its account codes in rank order, so a whole box can be checked with one
// EXPECT_EQ.
std::vector<std::string> codes(const std::vector<LearntAccount>& box) {
    std::vector<std::string> out;
    for (const auto& a : box)
        out.push_back(a.code);
    return out;
}

// Flattens dictionary entries to their text, in the order the query returned them.
std::vector<std::string> texts(const std::vector<DictionaryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.text);
    return out;
}

TEST(LearningTest, DebitBoxKeepsRecencyAndItsLimit) {
    test::Installation inst;
    auto& s = inst.store;
    // Each learnt code goes on top, so the last of these four ends up first.
    for (const char* c : {"10110", "50100", "50200", "50300"})
        learnDebit(s, c);
    EXPECT_EQ(codes(debitBox(s)), (std::vector<std::string>{"50300", "50200", "50100", "10110"}));
    learnDebit(s, "50100"); // to the top; those above move down, those below stay
    EXPECT_EQ(codes(debitBox(s)), (std::vector<std::string>{"50100", "50300", "50200", "10110"}));
    // Ranks count from 1, so the fourth row carries rank 4 after the reorder.
    EXPECT_EQ(debitBox(s)[3].rank, 4);

    // 4 + 17 = 21 rows, and the box still holds 21 after one more code is learnt, so 21 is its
    // limit.
    for (int i = 0; i < 17; ++i)
        learnDebit(s, std::to_string(60000 + i)); // 21 rows
    ASSERT_EQ(debitBox(s).size(), 21u);
    // A new code on a full box pushes out the bottom row, 10110, which leaves 50200 last.
    learnDebit(s, "70000");
    auto box = debitBox(s);
    EXPECT_EQ(box.size(), 21u);
    EXPECT_EQ(box.front().code, "70000");
    EXPECT_EQ(box.back().code, "50200"); // 10110, the least recently used, went

    // Forgetting rank 1 removes 70000; 60016, the last code learnt in the loop, moves up and takes
    // rank 1, so the ranks close up.
    forgetDebit(s, 1);
    EXPECT_EQ(debitBox(s).front().code, "60016");
    EXPECT_EQ(debitBox(s).front().rank, 1);
}

TEST(LearningTest, CreditBoxPerDebitAccount) {
    test::Installation inst;
    auto& s = inst.store;
    // 10110 is learnt under two debit accounts; each debit account keeps its own box.
    learnCredit(s, "50100", "10110");
    learnCredit(s, "50100", "10210");
    learnCredit(s, "50200", "10110");
    // Learning 10110 again under 50100 moves it back to the top instead of adding a second row.
    learnCredit(s, "50100", "10110");
    EXPECT_EQ(codes(creditBox(s, "50100")), (std::vector<std::string>{"10110", "10210"}));
    EXPECT_EQ(codes(creditBox(s, "50200")), (std::vector<std::string>{"10110"}));
    // Rank 1 under 50100 is 10110, so forgetting it leaves only 10210.
    forgetCredit(s, "50100", 1);
    EXPECT_EQ(codes(creditBox(s, "50100")), (std::vector<std::string>{"10210"}));
}

TEST(LearningTest, DictionaryCutsAfterTheSlashAndFollowsTheScope) {
    test::Installation inst;
    auto& s = inst.store;
    // The stored text is cut just after the full-width slash, and the call returns the text it
    // actually stored.
    EXPECT_EQ(useDictionaryEntry(s, "50100", "10110", std::nullopt, "会議費／４月分", "2"), "会議費／");
    useDictionaryEntry(s, "50100", "10110", std::nullopt, "お茶代", "3");
    // Scope 0 lists the pair's entries from every unit, most recent first.
    EXPECT_EQ(texts(dictionaryEntries(s, "50100", "10110", 0, "3")), (std::vector<std::string>{"お茶代", "会議費／"}));
    // Scope 1: unit 3 does not see unit 2's description, but ranks are kept for the whole pair.
    EXPECT_EQ(texts(dictionaryEntries(s, "50100", "10110", 1, "3")), (std::vector<std::string>{"お茶代"}));
    // Passing 2 instead of std::nullopt brings 会議費／ back to the top, and it keeps its first unit
    // "2" rather than taking the caller's "3".
    useDictionaryEntry(s, "50100", "10110", 2, "会議費／", "3");
    EXPECT_EQ(dictionaryEntries(s, "50100", "10110", 0, "3")[0].text, "会議費／");
    EXPECT_EQ(dictionaryEntries(s, "50100", "10110", 0, "3")[0].unit, "2");

    // Searching treats % and _ as plain characters.
    useDictionaryEntry(s, "50100", "10110", std::nullopt, "100%_off", "3");
    // The pattern %_ is matched literally, so only the text that holds those two characters
    // together is found.
    EXPECT_EQ(texts(searchDictionary(s, "50100", "10110", 0, "3", "%_")), (std::vector<std::string>{"100%_off"}));
    EXPECT_TRUE(searchDictionary(s, "50100", "10110", 0, "3", "x%").empty());

    // Deleting rank 1, the latest entry 100%_off, leaves the two older entries.
    deleteDictionaryEntry(s, "50100", "10110", 1);
    EXPECT_EQ(dictionaryEntries(s, "50100", "10110", 0, "3").size(), 2u);
    // Empty account codes are refused rather than stored.
    EXPECT_THROW(useDictionaryEntry(s, "", "", std::nullopt, "x", "1"), Refusal);
}

TEST(LearningTest, RebuildFromStoredVouchers) {
    test::Installation inst;
    auto& s = inst.store;
    // Four lines in three vouchers across units 1 and 2; voucher 1 has a second line with an empty
    // description.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, tekiyou1, FlgT) VALUES
              (1, 1, 20160401, '50100', '10110', '水道代／６月分', 1),
              (1, 2, 20160401, '50200', '10110', '', 1),
              (2, 1, 20160402, '50100', '10210', '振込', 2),
              (3, 1, 20160403, '50100', '10110', '水道代／７月分', 1))");
    // A code learnt by hand before the rebuild must not survive it.
    learnDebit(s, "99999");
    rebuildLearning(s);
    // Only debit codes from stored lines come back, with 50100 first because the latest voucher
    // uses it.
    EXPECT_EQ(codes(debitBox(s)), (std::vector<std::string>{"50100", "50200"}));
    EXPECT_EQ(codes(creditBox(s, "50100")), (std::vector<std::string>{"10110", "10210"}));
    // Both 水道代 lines are cut to the same text after the slash, so they give a single entry.
    EXPECT_EQ(texts(dictionaryEntries(s, "50100", "10110", 0, "1")), (std::vector<std::string>{"水道代／"}));
}

} // namespace
