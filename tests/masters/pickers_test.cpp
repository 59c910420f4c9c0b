/*
 * Tests the pickers and the masters around them. It covers which accounts and fund lines can be
 * chosen, how keys move or choose in a picker list, the per-unit display marks and their CSV
 * exchange, and the allocation ratios, which must total 0 or 100. The picker and rule tests run on
 * plain values. The mark and ratio tests use an installation with named units and hand-inserted
 * chart rows.
 */
#include "core/working_copy.h"
#include "masters/pickers.h"
#include "masters/ratios.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::masters;
using koeki::store::Db;

namespace {

// Flags map by position: level a, b, role g, then h; the name is left empty.
Account acct(std::string code, std::optional<int> a, std::optional<int> b, std::optional<int> g = {},
             std::optional<int> h = {}) {
    Account x{std::move(code), "", {}};
    x.flags.a = a;
    x.flags.b = b;
    x.flags.g = g;
    x.flags.h = h;
    return x;
}

// Each case evaluates its rule at build time and compares it with the expected result. Fund codes
// starting with # are not choosable, and neither is a fund row with flag 9.
TEST(PickerRulesTest, WhatMayBeChosen) {
    struct Case {
        const char* what;
        bool choosable;
        bool expected;
    } cases[] = {
        {"heading", isPostable(acct("10000", 9, 1)), false},
        {"total", isPostable(acct("19000", 4, 1)), false},
        {"role 110", isPostable(acct("30100", 0, 2, 110)), false},
        {"offset 130", isPostable(acct("60100", 0, 2, {}, 130)), false},
        {"balance-sheet role 905", isPostable(acct("12100", 0, 1, 905)), false},
        {"role 920", isPostable(acct("12200", 0, 1, 920)), true},
        {"expense", isPostable(acct("50100", 0, 2)), true},
        {"#0020", fundLineChoosable({100, "#0020", "", {0}}), false},
        {"#1020", fundLineChoosable({100, "#1020", "", {0}}), false},
        {"fund line", fundLineChoosable({100, "50100", "", {0}}), true},
        {"fund heading", fundLineChoosable({100, "*****", "", {9}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.choosable, c.expected) << c.what;
}

TEST(PickerRulesTest, Keys) {
    // Rows 0 and 4 are headings (not choosable) and rows 1 to 3 can be chosen.
    std::vector<PickerRow> rows = {{"10000", "10000", "資産の部", {}, false, false},
                                   {"10110", "10110", "現金", {}, true, true},
                                   {"50100", "50100", "消耗品費", {}, true, false},
                                   {"51200", "51200", "通信費", {}, true, false},
                                   {"52000", "52000", "事業費計", {}, false, false}};
    std::string jump;
    // Enter on a heading moves on; on a choosable row it chooses.
    auto a = pickerKey(rows, 0, jump, PickerKey::Enter);
    EXPECT_EQ(a.kind, PickerAction::MoveTo);
    EXPECT_EQ(a.row, 1u);
    EXPECT_EQ(pickerKey(rows, 1, jump, PickerKey::Enter).kind, PickerAction::Choose);
    // Any other key moves to the next row.
    EXPECT_EQ(pickerKey(rows, 2, jump, PickerKey::Other).row, 3u);
    // 5, 1, Enter jumps to the first code at or after "51" and stays open; Enter then chooses.
    EXPECT_EQ(pickerKey(rows, 0, jump, PickerKey::Digit, '5').kind, PickerAction::Stay);
    pickerKey(rows, 0, jump, PickerKey::Digit, '1');
    EXPECT_EQ(jump, "51");
    a = pickerKey(rows, 0, jump, PickerKey::Enter);
    EXPECT_EQ(a.kind, PickerAction::MoveTo);
    EXPECT_EQ(a.row, 3u);
    EXPECT_TRUE(jump.empty());
    EXPECT_EQ(pickerKey(rows, 3, jump, PickerKey::Enter).kind, PickerAction::Choose);
    // Past the end: the last row.
    jump = "9";
    // No code is at or after "9", so Enter goes to the last row.
    EXPECT_EQ(pickerKey(rows, 0, jump, PickerKey::Enter).row, 4u);

    // Fund lines jump on their sequence number as a number.
    std::vector<PickerRow> funds = {
        {"100", "", "", 100, false}, {"900", "", "", 900, true}, {"1200", "", "", 1200, true}};
    jump = "1000";
    EXPECT_EQ(pickerKey(funds, 0, jump, PickerKey::Enter).row, 2u);
}

struct DisplayMarksTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='一般 会計' WHERE code=1)");
        s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='公益会計' WHERE code=2)");
        // Columns A00 to A02 are the ratio columns. 10110 has role 1 and no ratios; 10200 has
        // neither a role nor ratios.
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgG, A00, A01, A02) VALUES
                  ('10000', '資産の部', 9, 1, NULL, 0, NULL, NULL),
                  ('10110', '現金', 0, 1, 1, 0, NULL, NULL),
                  ('10200', '未収金', 0, 1, NULL, 0, NULL, NULL),
                  ('50000', '事業費', 3, 2, NULL, 0, NULL, NULL),
                  ('50100', '消耗品費', 0, 2, NULL, 100, 50, 50),
                  ('50200', '通信費', 0, 2, NULL, 90, 50, 40))");
    }
    // Gives each code four characters for mark columns 0 to 3, with 1 for set and . for clear.
    std::map<std::string, std::string> marks() {
        std::map<std::string, std::string> out;
        for (auto& r : displayMarkRows(s)) {
            std::string m;
            for (int i = 0; i <= 3; ++i)
                m += r.marks[i] ? "1" : ".";
            out[r.code] = m;
        }
        return out;
    }
};

TEST_F(DisplayMarksTest, BulkSettingMarksPostingAccountsOfNamedUnits) {
    int n = 0;
    // Three units are named. Unit 2's name has no space in it, so "一般 会計" with its space is shown
    // as 一般会計, and the unnamed unit 3 gets a blank title.
    auto titles = displayMarkTitles(s, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(titles[0], "自動按分科目");
    EXPECT_EQ(titles[1], "一般会計");
    EXPECT_EQ(titles[3], " ");
    setAllDisplayMarks(s, true, n);
    // Headings get no marks, and column 3 (unit 3, unnamed) is never set. 10200 has no column 0
    // mark because it has no ratios and no role.
    EXPECT_EQ(marks(), (std::map<std::string, std::string>{{"10000", "...."},
                                                           {"10110", "111."},
                                                           {"10200", ".11."},
                                                           {"50000", "...."},
                                                           {"50100", "111."},
                                                           {"50200", "111."}}));
    // Clears only column 1, leaving columns 0 and 2 as they were.
    setDisplayMarkColumn(s, 1, false);
    EXPECT_EQ(marks()["50100"], "1.1.");
    setAllDisplayMarks(s, false, n);
    EXPECT_EQ(marks()["10110"], "....");
}

TEST_F(DisplayMarksTest, ToggleRespectsEditability) {
    auto rows = displayMarkRows(s);
    auto& heading = rows[0];
    auto& receivable = rows[2];
    EXPECT_FALSE(toggleDisplayMark(s, heading, 1));
    // The refusal returns false and changes nothing. The second toggle on column 2 below sets the
    // mark and the third clears it.
    EXPECT_FALSE(toggleDisplayMark(s, receivable, 0)); // no ratios and not a fund account
    EXPECT_TRUE(toggleDisplayMark(s, receivable, 2));
    EXPECT_EQ(marks()["10200"], "..1.");
    EXPECT_TRUE(toggleDisplayMark(s, receivable, 2));
    EXPECT_EQ(marks()["10200"], "....");
}

TEST_F(DisplayMarksTest, CsvRoundTripAndShortList) {
    setAllDisplayMarks(s, true, 3);
    // The marks all set are written to a file, then cleared, and the import below restores them.
    exportDisplayMarks(s, inst.home() + "marks.CSV");
    setAllDisplayMarks(s, false, 3);
    importDisplayMarks(s, inst.home() + "marks.CSV");
    EXPECT_EQ(marks()["50100"], "111.");

    EXPECT_EQ(displayChoice(s), 0);
    setDisplayChoice(s, 1);
    EXPECT_EQ(displayChoice(s), 1);

    // The short list keeps headings and the accounts marked for the unit (FlgJ in the working copy).
    s.exec(R"(INSERT INTO "WWW"."kamoku" (code, "科目名", FlgA, FlgB, FlgJ) VALUES
              ('10000', '資産の部', 9, 1, NULL), ('10110', '現金', 0, 1, 1), ('10200', '未収金', 0, 1, NULL))");
    // The short list reads FlgJ from the working copy: it keeps the heading and 10110 and drops
    // 10200.
    auto all = accountPickerRows(s, false), marked = accountPickerRows(s, true);
    EXPECT_EQ(all.size(), 3u);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[1].code, "10110");
    EXPECT_FALSE(marked[0].choosable);
}

TEST(RatiosTest, TotalsMustComeTo0Or100) {
    test::Installation inst;
    auto& s = inst.store;
    s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='一般会計' WHERE code=1)");
    s.exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='公益会計' WHERE code=2)");
    s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB) VALUES
              ('50000', '事業費', 3, 2), ('50100', '消耗品費', 0, 2), ('50200', '通信費', 0, 2), ('50300', '雑費', 0, 2),
              ('10110', '現金', 0, 1))");
    // Four rows: the level-3 heading 50000 and the three expense accounts. The balance-sheet
    // account 10110 gets no row.
    auto rows = ratioRows(s);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[0].editable());
    auto titles = ratioColumnTitles(s);
    EXPECT_EQ(titles[2], "公益会計");
    EXPECT_EQ(titles[3], " ");
    EXPECT_EQ(titles[20], "A20");

    // Row 1 totals 33 + 33 + 34 = 100 and passes. Row 2 totals 50 + 40 = 90, so its index, 2, is
    // returned.
    rows[1].units[1] = 33;
    rows[1].units[2] = 33;
    rows[1].units[3] = 34;
    rows[2].units[1] = 50;
    rows[2].units[2] = 40;
    auto failing = calculateRatios(s, rows);
    ASSERT_TRUE(failing);
    EXPECT_EQ(*failing, 2u);
    // Row 1 was already stored when row 2 failed.
    EXPECT_EQ(s.queryOne(R"(SELECT A00 FROM "AAA"."kamoku" WHERE code='50100')")->getInt("A00"), 100);
    rows[2].units[2] = 50;
    // Row 3 has no figures, so its total is 0, which is accepted.
    EXPECT_FALSE(calculateRatios(s, rows)); // 50300 with nothing: 0, accepted
    EXPECT_EQ(rows[3].total, 0);

    // The working copy divides by what was stored here.
    auto ratios = core::loadRatioTable(s);
    // The working copy reads the stored percentages back, so 50100's unit 3 share is 34 out of
    // 100.
    EXPECT_EQ(ratios["50100"].percent[3], 34);
    EXPECT_EQ(ratios["50100"].total, 100);
}

} // namespace
