#include "budget/budget.h"
#include "books/trial_balance.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::budget;
using koeki::util::Date;
using koeki::util::Money;

namespace {

// Three units on the 公益 chart: 1 and 2 take part in the total, 3 is a subtotal column.
struct BudgetTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    StepSwitches all;

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::saveUnit(s, {2, "特別会計", 1});
        masters::saveUnit(s, {3, "小計", 2});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
    }

    void set(BudgetTable t, int unit, const std::string& key, const char* column, std::int64_t v) {
        s.exec(
            "UPDATE " + store::Store::qualified(store::Db::AAA, tableName(t)) + " SET " +
                store::Store::quoteIdent(column) + "=? WHERE B_ID=? AND " +
                (t == BudgetTable::NetAssets ? "code" : "SNo") + "=?",
            {v, std::int64_t(unit), t == BudgetTable::NetAssets ? store::Value{key} : store::Value{std::stoll(key)}});
    }
    std::optional<std::int64_t> get(BudgetTable t, int unit, const std::string& key, const char* column) {
        auto r = s.queryOne(
            "SELECT " + store::Store::quoteIdent(column) + " FROM " +
                store::Store::qualified(store::Db::AAA, tableName(t)) + " WHERE B_ID=? AND " +
                (t == BudgetTable::NetAssets ? "code" : "SNo") + "=?",
            {std::int64_t(unit), t == BudgetTable::NetAssets ? store::Value{key} : store::Value{std::stoll(key)}});
        if (!r || store::isNull(r->at(0)))
            return std::nullopt;
        return store::asInt(r->at(0));
    }

    // A budget over every kind of row of the net-asset table.
    void enterNetAssetBudget(int unit, std::int64_t scale = 1) {
        const BudgetTable n = BudgetTable::NetAssets;
        set(n, unit, "40110", "当初予算", 100000 * scale);
        set(n, unit, "40120", "当初予算", 50000 * scale);
        set(n, unit, "40300", "当初予算", 20000 * scale); // a posting row outside any small-account group
        set(n, unit, "50110", "当初予算", 30000 * scale);
        set(n, unit, "50510", "当初予算", 10000 * scale);
        set(n, unit, "61000", "当初予算", 5000 * scale); // internal transaction (FlgG 30)
        set(n, unit, "61910", "当初予算", 1000000 * scale);
        set(n, unit, "70110", "当初予算", 7000 * scale);
        set(n, unit, "70910", "当初予算", 300000 * scale);
    }
};

TEST_F(BudgetTest, NetAssetTotalsForEveryLevelAndDifferenceRow) {
    enterNetAssetBudget(1);
    recalculate(s, 1, BudgetTable::NetAssets, all);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"40100", 150000},  // small-account total (level 1)
        {"40990", 170000},  // level-4 total of the revenues
        {"50100", 30000},   // debit-side small-account total, shown positive
        {"50500", 10000},   //
        {"50990", 40000},   // level-4 total of the expenses
        {"51000", 130000},  // level 6: revenues − expenses
        {"51900", 130000},  // level 7: since the start (6 resets only its own sum)
        {"60900", 0},       // level 7: nothing since the last 7
        {"61100", 135000},  // level 8: everything above, the internal transfer included
        {"61900", 135000},  // level 8, role 114
        {"61910", 1000000}, // input row, role 112
        {"61920", 1135000}, // role 111 = 112 + 114
        {"70900", 7000},    // level 7 since 61920
        {"70920", 307000},  // role 131 = 132 + 134
        {"89000", 1442000}, // role 141 = 111 + 121 + 131
        {"40000", -1},      // heading: no figure at all
    };
    for (const auto& [code, value] : expected) {
        auto v = get(BudgetTable::NetAssets, 1, code, "予算");
        if (value < 0)
            EXPECT_FALSE(v) << code;
        else
            EXPECT_EQ(v, value) << code;
        if (value >= 0)
            EXPECT_EQ(get(BudgetTable::NetAssets, 1, code, "当初予算"), value) << code;
    }
    // The net-asset rows sum the next-year budget as well: the next-year statement needs them.
    set(BudgetTable::NetAssets, 1, "61910", "次年度予算", 400);
    set(BudgetTable::NetAssets, 1, "40110", "次年度予算", 50);
    recalculate(s, 1, BudgetTable::NetAssets, all);
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "61920", "次年度予算"), 450);
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "89000", "次年度予算"), 450);
    // A posting row with no budget reads 0 after the clean-up, not empty.
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "40210", "補正額３"), 0);
}

TEST_F(BudgetTest, FundTotalsAndTheClosingDifference) {
    const BudgetTable f = BudgetTable::Funds;
    set(f, 1, "400", "当初予算", 100000);   // 基本財産利息収入
    set(f, 1, "900", "当初予算", 20000);    // 入会金収入
    set(f, 1, "3800", "当初予算", 30000);   // 給料手当支出
    set(f, 1, "15600", "当初予算", 1000);   // 予備費支出
    set(f, 1, "15800", "当初予算", 500000); // 前期繰越収支差額 (level 10)
    recalculate(s, 1, f, all);
    EXPECT_EQ(get(f, 1, "300", "予算"), 100000);
    EXPECT_EQ(get(f, 1, "3500", "予算"), 120000);
    EXPECT_EQ(get(f, 1, "3700", "予算"), 30000);
    EXPECT_EQ(get(f, 1, "8300", "予算"), 30000);
    EXPECT_EQ(get(f, 1, "8400", "予算"), 90000);
    EXPECT_EQ(get(f, 1, "14000", "予算"), 0);
    EXPECT_EQ(get(f, 1, "15700", "予算"), 89000); // since the start, the reserve included
    // The closing difference takes everything above it, the carried-forward input row too, unnegated.
    EXPECT_EQ(get(f, 1, "15900", "予算"), 589000);
    EXPECT_EQ(get(f, 1, "15900", "予算増減額"), 589000);
}

TEST_F(BudgetTest, EffectiveBudgetForEveryChoiceOfSteps) {
    const BudgetTable n = BudgetTable::NetAssets;
    set(n, 1, "40300", "当初予算", 1000000);
    const std::int64_t steps[] = {100, 200, 400, 800};
    const char* names[] = {"補正額１", "補正額２", "補正額３", "補正額４"};
    for (int i = 0; i < 4; ++i)
        set(n, 1, "40300", names[i], steps[i]);
    set(n, 1, "40300", "補正額５", 5000);
    set(n, 1, "40300", "前年度予算", 900000);
    for (int mask = 0; mask < 16; ++mask) {
        StepSwitches sw;
        std::int64_t want = 1000000;
        for (int i = 0; i < 4; ++i) {
            sw.on[i] = mask & (1 << i);
            if (sw.on[i])
                want += steps[i];
        }
        recalculate(s, 1, n, sw);
        EXPECT_EQ(get(n, 1, "40300", "予算"), want) << mask;
        EXPECT_EQ(get(n, 1, "40300", "予算増減額"), want - 900000) << mask;
        EXPECT_EQ(get(n, 1, "40990", "予算"), want) << mask;
        EXPECT_EQ(get(n, 1, "40300", "補正額２"), 200) << "a switched-off step stays stored";
    }
}

TEST_F(BudgetTest, SwitchesOpenTrueAndPersist) {
    s.exec(R"(UPDATE "AAA"."head" SET chk1=NULL, chk2=0, chk3=NULL, chk4=1)");
    auto sw = openStepSwitches(s);
    EXPECT_EQ(sw.on, (std::array<bool, 4>{true, false, true, true}));
    auto r = s.queryOne(R"(SELECT chk1, chk3 FROM "AAA"."head")");
    EXPECT_EQ(store::asInt(r->at(0)), 1);
    sw.on[3] = false;
    saveStepSwitches(s, sw);
    EXPECT_EQ(openStepSwitches(s).on, (std::array<bool, 4>{true, false, true, false}));
}

// Level 2 and 3 rows are not in the shipped chart: a small hand-made table shows their rules.
TEST(BudgetTotals, SemiMajorMajorAndSmallAccountsOfTheOtherSide) {
    auto row = [](int level, int nature, int small, std::int64_t initial) {
        BudgetRow r;
        r.level = level;
        r.nature = nature;
        r.row.level = std::to_string(level);
        r.row.nature = std::to_string(nature);
        r.row.smallMark = small;
        r.row.columns.assign(kBudgetColumns, Amount());
        if (initial)
            r.row.columns[kInitial] = Money(initial);
        return r;
    };
    std::vector<BudgetRow> rows{
        row(1, 1, 0, 0),    // small total
        row(0, 1, 1, 300),  //
        row(0, 1, 1, 200),  //
        row(0, 0, 1, 50),   // a member on the other side counts negatively
        row(2, 1, 0, 0),    // semi-major total of the group above
        row(0, 1, 0, 1000), //
        row(2, 1, 0, 0),    // second semi-major group
        row(3, 1, 0, 0),    // major: every posting row of both groups
        row(3, 0, 0, 0),    // a debit-side major right after: nothing since the last 3
        row(0, 0, 0, 70),   //
        row(3, 0, 0, 0),    // debit-side major of one debit row, shown positive
    };
    totalBudgetRows(rows, BudgetTable::Funds, StepSwitches{});
    auto budget = [&](int i) { return compute::valueOf(rows[i].at(kBudget)).yen(); };
    EXPECT_EQ(budget(0), 450);
    EXPECT_EQ(budget(4), 450);
    EXPECT_EQ(budget(6), 1000);
    EXPECT_EQ(budget(7), 1450);
    EXPECT_FALSE(rows[8].at(kBudget)) << "a zero total is stored empty";
    EXPECT_EQ(budget(10), 70);
}

TEST_F(BudgetTest, UnitZeroIsTheSumOfTheConsolidatedUnits) {
    enterNetAssetBudget(1);
    enterNetAssetBudget(2, 2);
    enterNetAssetBudget(3, 100); // a subtotal column never enters the total
    set(BudgetTable::NetAssets, 2, "40300", "補正額５", 777);
    for (int u = 1; u <= 3; ++u)
        recalculate(s, u, BudgetTable::NetAssets, all);
    recalculate(s, 0, BudgetTable::NetAssets, all);
    for (const char* code : {"40110", "40100", "40990", "51000", "61100", "61920", "89000"})
        EXPECT_EQ(get(BudgetTable::NetAssets, 0, code, "予算").value_or(0),
                  get(BudgetTable::NetAssets, 1, code, "予算").value_or(0) +
                      get(BudgetTable::NetAssets, 2, code, "予算").value_or(0))
            << code;
    EXPECT_EQ(get(BudgetTable::NetAssets, 0, "40300", "補正額５"), 777);

    // Leaving out the internal transactions drops 61000 from unit 0 and from its totals.
    recalculate(s, 0, BudgetTable::NetAssets, all, InternalAccounts::Exclude);
    EXPECT_EQ(get(BudgetTable::NetAssets, 0, "61000", "予算"), 0);
    EXPECT_EQ(get(BudgetTable::NetAssets, 0, "61100", "予算"), 3 * 130000);
}

TEST_F(BudgetTest, CopyNetAssetBudgetIntoFundLines) {
    const BudgetTable n = BudgetTable::NetAssets, f = BudgetTable::Funds;
    set(n, 1, "40110", "当初予算", 100000);
    set(n, 1, "40110", "補正額５", 300);
    set(n, 1, "40110", "前年度予算", 90000);
    set(n, 1, "61000", "当初予算", 5000); // both a receipt and a payment line: the payment line takes it
    set(n, 1, "40110", "次年度予算", 120000);
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "注記"='会費改定' WHERE B_ID=1 AND code='40110')");

    auto result = copyNetAssetsToFunds(s, 1, false, false, all);
    EXPECT_GT(result.rows, 0);
    EXPECT_EQ(get(f, 1, "400", "当初予算"), 100000);
    EXPECT_EQ(get(f, 1, "400", "補正額５"), 300);
    EXPECT_EQ(get(f, 1, "400", "予算"), 100000);
    EXPECT_EQ(get(f, 1, "400", "予算増減額"), 10000);
    EXPECT_EQ(get(f, 1, "8200", "当初予算"), 5000);
    EXPECT_EQ(get(f, 1, "3400", "当初予算"), 0);
    EXPECT_EQ(get(f, 1, "400", "次年度予算"), 0) << "the next-year budget waits for its own tab";
    EXPECT_EQ(get(f, 1, "300", "予算"), 100000) << "totals recomputed";
    auto note = s.queryOne(R"(SELECT "注記" FROM "AAA"."Mkamoku2" WHERE B_ID=1 AND SNo=400)");
    EXPECT_TRUE(store::isNull(note->at(0)));

    copyNetAssetsToFunds(s, 1, true, true, all);
    EXPECT_EQ(get(f, 1, "400", "次年度予算"), 120000);
    EXPECT_EQ(get(f, 2, "400", "当初予算"), std::nullopt) << "other units untouched";
}

TEST_F(BudgetTest, CopyThisYearIntoNextYear) {
    enterNetAssetBudget(1);
    set(BudgetTable::NetAssets, 1, "40110", "補正額１", 5000);
    set(BudgetTable::Funds, 1, "400", "当初予算", 80000);
    s.exec(R"(UPDATE "AAA"."Mkamoku" SET "注記"='据置' WHERE B_ID=1 AND code='40110')");
    copyToNextYear(s, 1, true, all);
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "40110", "次年度予算"), 105000);
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "40110", "予算増減額２"), 0);
    EXPECT_EQ(get(BudgetTable::Funds, 1, "400", "次年度予算"), 80000);
    auto note = s.queryOne(R"(SELECT "注記２" FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='40110')");
    EXPECT_EQ(store::asText(note->at(0)), "据置");
}

TEST_F(BudgetTest, EditingRulesPerTabAndUnit) {
    auto rows = loadBudgetRows(s, BudgetTable::NetAssets, 1);
    auto find = [&](const char* code) {
        return *std::find_if(rows.begin(), rows.end(), [&](const BudgetRow& r) { return r.code == code; });
    };
    EXPECT_TRUE(isEnterable(find("40110"), BudgetTab::NetAssets));
    EXPECT_FALSE(isEnterable(find("40100"), BudgetTab::NetAssets));
    EXPECT_TRUE(isEnterable(find("61910"), BudgetTab::NetAssets));  // input row 112
    EXPECT_FALSE(isEnterable(find("61920"), BudgetTab::NetAssets)); // 111 is computed
    // The computed net-asset rows stay closed on every tab: a typed figure would be overwritten.
    EXPECT_FALSE(isEnterable(find("70920"), BudgetTab::NextNetAssets));
    EXPECT_FALSE(isEnterable(find("89000"), BudgetTab::NetAssets));
    EXPECT_TRUE(isEnterable(find("70910"), BudgetTab::NextNetAssets));
    EXPECT_EQ(inputRefusal(inst.session, 0, BudgetTab::Funds), kMsgTotalNoInput);
    core::commitUnitChoice(s, inst.session, 1);
    EXPECT_EQ(inputRefusal(inst.session, 3, BudgetTab::NetAssets), kMsgSubtotalNoInput);
    EXPECT_EQ(inputRefusal(inst.session, 1, BudgetTab::NetAssets), std::nullopt);

    // Enter on a row: its own figures at once, zero stored empty.
    auto row = find("40110");
    row.at(kInitial) = Money(1000);
    row.at(kStep2) = Money(-1000);
    recomputeEnteredRow(row, BudgetTab::NetAssets, all);
    EXPECT_FALSE(row.at(kBudget));
    row.at(kNextBudget) = Money(700);
    recomputeEnteredRow(row, BudgetTab::NextNetAssets, all);
    EXPECT_EQ(row.at(kNextChange), Money(700));
    saveEnteredRow(s, BudgetTable::NetAssets, 1, row);
    EXPECT_EQ(get(BudgetTable::NetAssets, 1, "40110", "補正額２"), -1000);
}

// The computation compares the period with the budget typed here.
TEST_F(BudgetTest, TrialBalanceBudgetViewShowsTheBudget) {
    enterNetAssetBudget(1);
    set(BudgetTable::NetAssets, 1, "40110", "補正額１", 20000);
    set(BudgetTable::Funds, 1, "400", "当初予算", 110000);
    recalculate(s, 1, BudgetTable::NetAssets, all);
    recalculate(s, 1, BudgetTable::Funds, all);
    core::commitUnitChoice(s, inst.session, 1);
    ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
    auto rows = books::trialBalanceRows(s, books::TrialBalanceView::NetAssetsBudget, false);
    auto cell = [&](const std::vector<books::TrialBalanceRow>& rs, const std::string& code) {
        auto it = std::find_if(rs.begin(), rs.end(), [&](const auto& r) { return r.code == code; });
        return it == rs.end() ? std::string("?") : it->cells[2];
    };
    EXPECT_EQ(cell(rows, "40110"), "120,000");
    auto difference = [&](const std::string& code) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.code == code; });
        return it->cells[7]; // 予算差異: budget − actual, here with no vouchers the whole budget
    };
    EXPECT_EQ(difference("40110"), "120,000");
    EXPECT_EQ(cell(rows, "40100"), "170,000");
    EXPECT_EQ(cell(rows, "50990"), "40,000");
    auto funds = books::trialBalanceRows(s, books::TrialBalanceView::Funds, false);
    EXPECT_EQ(cell(funds, "40110"), "110,000");
}

} // namespace
