/*
 * Tests the property inventory built from the computed balances. The fixture gives cash and 30200
 * an opening 1,000,000 and gives equipment (11340) and liability 20100 an opening 200,000. It
 * posts a 300,000 receipt in April and a 50,000 equipment purchase in October, then computes the
 * fiscal year. refreshPropertyInventory rebuilds the lines from the chart and the current
 * balances, while savePropertyLine and deletePropertyLine change single lines. The tests check
 * that notes, added lines and the single net-asset line survive each refresh, and what the printed
 * inventory shows.
 */
#include "statements/property_inventory.h"

#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "util/text.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::statements;
using koeki::util::Date;

namespace {

struct PropertyInventoryTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=1000000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=200000 WHERE B_ID=1 AND code IN ('11340', '20100'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20161015, '11340', '10110', 50000, 50000, 1))");
        core::commitUnitChoice(s, inst.session, 1);
        compute(Date::fromYmd(2017, 3, 31));
    }
    // Always computes from 1 April 2016, so a later date moves only the end of the period; a
    // failed run aborts only this helper, not the calling test.
    void compute(Date to) { ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), to).ok); }
    const PropertyLine* line(const std::vector<PropertyLine>& lines, const std::string& code) {
        for (const auto& l : lines)
            if (l.code == code)
                return &l;
        return nullptr;
    }
    // Counts lines flagged as the net-asset line; the tests expect exactly one after every
    // refresh.
    int netLines() {
        int n = 0;
        for (const auto& l : propertyLines(s))
            n += l.netAssets;
        return n;
    }
};

TEST_F(PropertyInventoryTest, NotesSurviveAndBalancesFollowThePeriod) {
    auto inv = refreshPropertyInventory(s);
    // Assets of 1,250,000 cash (1,000,000 + 300,000 − 50,000) plus 250,000 equipment, less the
    // 200,000 liability, give 1,300,000.
    EXPECT_EQ(inv.netAssets, 1000000 + 300000 + 200000 - 200000);
    ASSERT_TRUE(line(inv.lines, "11340"));
    EXPECT_EQ(*line(inv.lines, "11340")->balance, 250000);
    auto equipment = *line(inv.lines, "11340");
    equipment.note = "事務所の複合機ほか";
    // The note is saved on the chart account's line and must outlive the recomputation and the
    // refresh below.
    savePropertyLine(s, inst.session, "11340", equipment);

    compute(Date::fromYmd(2016, 9, 30)); // a half year: the October purchase is not in it
    inv = refreshPropertyInventory(s);
    EXPECT_EQ(*line(inv.lines, "11340")->balance, 200000);
    EXPECT_EQ(line(inv.lines, "11340")->note, "事務所の複合機ほか");
    // The half year leaves out the 50,000 purchase and also its cash payment, so net assets stay
    // at 1,300,000: 1,300,000 cash plus 200,000 equipment less 200,000.
    EXPECT_EQ(inv.netAssets, 1300000);
    EXPECT_EQ(netLines(), 1);
    EXPECT_EQ(inv.lines.back().name, kNetAssetLineName);
    EXPECT_EQ(*inv.lines.back().balance, 1300000);
}

// Reopening once the net-asset line carried a note appended a second net-asset line each time;
// now the line stays single and keeps its note.
TEST_F(PropertyInventoryTest, NetAssetLineStaysSingleWithItsNote) {
    auto inv = refreshPropertyInventory(s);
    auto net = inv.lines.back();
    net.note = "差引";
    savePropertyLine(s, inst.session, net.code, net);
    // Two refreshes after the note is saved: each must find the existing net-asset line rather
    // than add another.
    refreshPropertyInventory(s);
    inv = refreshPropertyInventory(s);
    EXPECT_EQ(netLines(), 1);
    EXPECT_EQ(inv.lines.back().note, "差引");
}

// A line with a code that is not a number stopped every later opening; it is now left alone.
TEST_F(PropertyInventoryTest, AddedLinesAndCodesThatAreNotNumbers) {
    refreshPropertyInventory(s);
    // An empty first argument adds a new line; A-1 is accepted although it is not a number, while
    // a code already present, a code of six digits, or an empty code is refused.
    savePropertyLine(s, inst.session, "", {"A-1", "預り保証金", "ビル入居時", {}, {}, {}, {}, false, {}});
    savePropertyLine(s, inst.session, "", {"29500", "追加行", "", {}, {}, {}, {}, false, {}});
    EXPECT_THROW(savePropertyLine(s, inst.session, "", {"10110", "重複", "", {}, {}, {}, {}, false, {}}), Refusal);
    EXPECT_THROW(savePropertyLine(s, inst.session, "", {"123456", "長い", "", {}, {}, {}, {}, false, {}}), Refusal);
    EXPECT_THROW(savePropertyLine(s, inst.session, "", {"", "空", "", {}, {}, {}, {}, false, {}}), Refusal);
    auto inv = refreshPropertyInventory(s);
    EXPECT_TRUE(line(inv.lines, "A-1"));    // a note keeps it
    EXPECT_FALSE(line(inv.lines, "29500")); // neither in the chart nor noted
    EXPECT_EQ(netLines(), 1);

    // An account gone from the chart keeps its line only with a note.
    auto cash = *line(inv.lines, "10130");
    cash.note = "定期預金";
    savePropertyLine(s, inst.session, "10130", cash);
    s.exec(R"(DELETE FROM "AAA"."kamoku" WHERE code IN ('10130', '10140'))");
    inv = refreshPropertyInventory(s);
    EXPECT_TRUE(line(inv.lines, "10130"));
    EXPECT_FALSE(line(inv.lines, "10140"));

    deletePropertyLine(s, inst.session, "A-1");
    EXPECT_FALSE(line(propertyLines(s), "A-1"));
    // A view-only session may not delete, and the line stays.
    inst.session.viewOnly = true;
    EXPECT_THROW(deletePropertyLine(s, inst.session, "10130"), Refusal);
    EXPECT_TRUE(line(propertyLines(s), "10130"));
}

TEST_F(PropertyInventoryTest, PrintedLines) {
    refreshPropertyInventory(s);
    auto deposit = *line(propertyLines(s), "10130");
    // The deposit has no balance here, so it prints only because of the note added below.
    ASSERT_EQ(deposit.balance.value_or(0), 0);
    deposit.note = "解約済";
    savePropertyLine(s, inst.session, "10130", deposit);
    auto has = [](const reports::Report& r, const std::string& code) {
        for (const auto& row : r.rows)
            if (row.code == code)
                return true;
        return false;
    };
    s.exec(R"(UPDATE "WWW"."head" SET "法人名"='公益財団法人みどり会')");
    PropertyPrintOptions o;
    // Default options print notes and zero lines that have a note, in four columns, the third
    // being 使用目的等.
    auto r = propertyInventoryReport(s, inst.session, o);
    EXPECT_EQ(r.heading.title, "財　　産　　目　　録");
    EXPECT_EQ(r.jobTitle, "財産目録");
    EXPECT_EQ(r.heading.periodTo, "2017年3月31日現在");
    // The print used to leave out the corporation and the window's 使用目的等.
    EXPECT_EQ(r.heading.corporationLabel, "法人名");
    EXPECT_EQ(r.heading.corporation, "公益財団法人みどり会");
    ASSERT_EQ(r.columns.size(), 4u);
    EXPECT_EQ(r.columns[2].caption, "使用目的等");
    EXPECT_TRUE(r.rows.front().heading);
    EXPECT_TRUE(has(r, "10130"));                           // zero, with a note
    EXPECT_FALSE(has(r, "10140"));                          // zero, without one
    EXPECT_EQ(r.rows.front().cells[0].text, "Ⅰ　資産の部"); // a heading, without a code
    EXPECT_TRUE(r.rows.front().code.empty());
    EXPECT_TRUE(r.rows.back().ruleAbove);
    // The closing row carries the full-year net assets of 1,300,000.
    EXPECT_EQ(*r.rows.back().cells.back().value, 1300000);
    // Turning off notes drops the note column and also the zero line that only its note kept.
    o.printNotes = false;
    o.printZeroWithNote = false;
    r = propertyInventoryReport(s, inst.session, o);
    EXPECT_EQ(r.columns.size(), 2u);
    EXPECT_FALSE(has(r, "10130"));
}

} // namespace
