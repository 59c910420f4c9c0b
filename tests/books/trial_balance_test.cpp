#include "books/book_totals.h"
#include "books/trial_balance.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "util/text.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::books;
using koeki::util::Date;

namespace {

struct TrialBalanceTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=1000000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "予算"=500000 WHERE B_ID=1 AND code='40410')");
        s.exec(R"(UPDATE "AAA"."hojokamoku" SET "補助科目名"="補助科目名")");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20160415, '50190', '10110', 12000, 12000, 1))");
        core::commitUnitChoice(s, inst.session, 1);
        ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
    }
};

TEST_F(TrialBalanceTest, ChecksAgreeOnEveryView) {
    for (auto view : {TrialBalanceView::BalanceSheet, TrialBalanceView::NetAssetsPrevious, TrialBalanceView::Funds,
                      TrialBalanceView::NetAssetsBudget}) {
        auto [a, b] = trialBalanceChecks(s, view);
        EXPECT_EQ(a.value, b.value) << a.label;
        EXPECT_NE(a.value, 0) << a.label;
    }
    EXPECT_EQ(trialBalanceChecks(s, TrialBalanceView::BalanceSheet).first.value, 1288000);
    EXPECT_EQ(trialBalanceChecks(s, TrialBalanceView::Funds).first.label, "流動資産－流動負債（B/S）");
}

TEST_F(TrialBalanceTest, ViewsAndTheZeroFilter) {
    auto all = trialBalanceRows(s, TrialBalanceView::BalanceSheet, false);
    auto shown = trialBalanceRows(s, TrialBalanceView::BalanceSheet, true);
    EXPECT_LT(shown.size(), all.size());
    auto cash = std::find_if(shown.begin(), shown.end(), [](const auto& r) { return r.code == "10110"; });
    ASSERT_NE(cash, shown.end());
    EXPECT_EQ(cash->cells[2], "1,000,000");
    EXPECT_EQ(cash->cells[5], "1,288,000");
    // A budgeted revenue stays in the budget views even at zero; here it has figures anyway.
    auto budget = trialBalanceRows(s, TrialBalanceView::NetAssetsBudget, true);
    auto fees = std::find_if(budget.begin(), budget.end(), [](const auto& r) { return r.code == "40410"; });
    ASSERT_NE(fees, budget.end());
    EXPECT_EQ(fees->cells[2], "500,000");
    EXPECT_EQ(fees->cells[8], "60.0");
    EXPECT_EQ(trialBalanceColumns(TrialBalanceView::Funds).size(), 9u);
}

TEST_F(TrialBalanceTest, ReportRowsFollowThePrintOptions) {
    TrialBalancePrintOptions o;
    auto report = trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, false, o);
    EXPECT_EQ(report.heading.title, " 試算表（貸借対照表）");
    EXPECT_EQ(report.jobTitle, "試算表（貸借対照表）");
    EXPECT_EQ(report.heading.periodFrom, "2016年 4月 1日から");
    EXPECT_EQ(report.heading.unitName, "一般会計");
    auto names = [](const reports::Report& r) {
        std::vector<std::string> out;
        for (const auto& row : r.rows)
            out.push_back(util::trimBlanks(row.cells[0].text));
        return out;
    };
    auto has = [&](const reports::Report& r, const std::string& name) {
        auto n = names(r);
        return std::find(n.begin(), n.end(), name) != n.end();
    };
    EXPECT_TRUE(has(report, "現金"));
    EXPECT_TRUE(has(report, "Ⅰ　資産の部"));   // headings always print
    EXPECT_FALSE(has(report, "当座預金"));     // all zero
    EXPECT_FALSE(has(report, "基本財産合計")); // a zero semi-major total
    o.printZeroMajorAccounts = true;
    EXPECT_TRUE(has(trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, false, o), "流動負債合計"));
    o.printZeroAccounts = true;
    EXPECT_TRUE(has(trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, false, o), "当座預金"));
    o.printSmallAccounts = false;
    EXPECT_FALSE(has(trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, false, o), "現金"));

    // The net-asset layouts print the statement name; adjusting-only runs say so in the title.
    inst.session.adjustmentChoice = 2;
    auto pl = trialBalanceReport(s, inst.session, TrialBalanceView::NetAssetsBudget, false, TrialBalancePrintOptions{});
    EXPECT_EQ(pl.heading.title, " 試算表（正味財産増減計算書） 【整理伝票のみ】");
    EXPECT_TRUE(has(pl, "消耗品費"));
    EXPECT_EQ(pl.columns.back().caption, "率");

    o.rowHeight = "1x";
    EXPECT_THROW(trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, false, o), Refusal);
}

TEST_F(TrialBalanceTest, SubAccountLayoutPrintsTheAccountOnce) {
    TrialBalancePrintOptions o;
    o.printZeroAccounts = true;
    auto r = trialBalanceReport(s, inst.session, TrialBalanceView::BalanceSheet, true, o);
    // 11100 carries two sub-accounts (921, 923): its figures on the first line only.
    for (std::size_t i = 0; i + 1 < r.rows.size(); ++i) {
        if (util::trimBlanks(r.rows[i].cells[0].text) != "基本財産土地")
            continue;
        EXPECT_TRUE(r.rows[i].ruleAbove);
        EXPECT_EQ(r.rows[i + 1].cells[0].text, "");
        EXPECT_FALSE(r.rows[i + 1].ruleAbove);
        EXPECT_FALSE(r.rows[i + 1].cells[6].text.empty());
        return;
    }
    FAIL() << "no sub-account lines";
}

// The description totals left the 前残高 column empty and summed 残高合計 to the year's movement
// (288,000) instead of the account's balance (1,288,000): the carried-forward balance was in no row.
TEST_F(TrialBalanceTest, DescriptionTotalsAddUpToTheAccountsBalances) {
    struct Case {
        int fromDay;
        std::int64_t carried, linesOpening;
    } cases[] = {{1, 1000000, 0}, {12, 1000000, 300000}}; // a period from 12 April: the fee is an opening line
    for (const auto& c : cases) {
        ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, c.fromDay),
                                            Date::fromYmd(2017, 3, 31)).ok);
        auto totals = descriptionTotals(s, "10110");
        ASSERT_EQ(totals.size(), 2u);
        EXPECT_TRUE(totals[0].carried);
        EXPECT_EQ(totals[0].description, kCarriedBalanceTitle);
        EXPECT_EQ(totals[0].opening, c.carried);
        EXPECT_EQ(totals[0].closing, c.carried);
        EXPECT_EQ(totals[1].opening, c.linesOpening);
        std::int64_t opening = 0, closing = 0;
        for (const auto& t : totals) {
            opening += t.opening;
            closing += t.closing;
        }
        EXPECT_EQ(opening, 1000000 + c.linesOpening);
        EXPECT_EQ(closing, 1288000);
        // The printed list closes with the same balance.
        auto report = descriptionTotalsReport(s, inst.session, "10110");
        EXPECT_EQ(report.rows.back().cells[4].value, 1288000);
    }
    // An account with no balance brought forward has no such row.
    for (const auto& t : descriptionTotals(s, "40410"))
        EXPECT_FALSE(t.carried);
}

TEST_F(TrialBalanceTest, OptionsPersist) {
    auto o = loadTrialBalanceOptions(s);
    EXPECT_FALSE(o.printZeroAccounts);
    EXPECT_EQ(o.rowHeight, "16");
    o.shading = 2;
    o.amountFont = "10";
    saveTrialBalanceOptions(s, o);
    auto back = loadTrialBalanceOptions(s);
    EXPECT_EQ(back.shading, 2);
    EXPECT_EQ(back.amountFont, "10");
}

} // namespace
