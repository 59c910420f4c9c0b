#include "budget/budget_statements.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::budget;
using koeki::util::Date;

namespace {

struct BudgetStatementTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        core::commitUnitChoice(s, inst.session, 1);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "当初予算"=1000000, "補正額１"=200000, "補正額２"=-50000,
                  "前年度予算"=1300000, "次年度予算"=900000, "注記"='会費', "注記２"='次年度'
                  WHERE B_ID=1 AND code='40410')");
        recalculate(s, 1, BudgetTable::NetAssets, StepSwitches{});
    }
    static const reports::Row* find(const reports::Report& r, const std::string& code) {
        for (const auto& row : r.rows)
            if (row.code == code)
                return &row;
        return nullptr;
    }
    static bool hasName(const reports::Report& r, const std::string& part) {
        for (const auto& row : r.rows)
            if (row.cells[0].text.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(BudgetStatementTest, LayoutsAndTheirFigures) {
    BudgetStatementOptions o;
    auto a = budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::A, o);
    EXPECT_EQ(a.heading.title, "収支予算書（正味財産増減）");
    EXPECT_EQ(a.heading.periodFrom, "2016年 4月 1日から");
    EXPECT_EQ(a.heading.periodTo, "2017年 3月31日まで");
    EXPECT_EQ(a.columns.size(), 4u);
    const auto* fees = find(a, "40410");
    ASSERT_TRUE(fees);
    EXPECT_EQ(fees->cells[1].text, "1,150,000");
    EXPECT_EQ(fees->cells[3].text, "△150,000"); // layout Ａ prints a decrease with △

    auto b = budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::B, o);
    EXPECT_EQ(b.orientation, reports::Orientation::Landscape);
    fees = find(b, "40410");
    EXPECT_EQ(fees->cells[3].text, "-50,000"); // layout Ｂ with a minus sign

    o.notes = 0;
    o.draft = 0;
    auto next = budgetStatement(s, inst.session, 1, StatementKind::NextNetAssets, StatementLayout::A, o,
                                Date::fromYmd(2017, 12, 31));
    EXPECT_EQ(next.heading.title, "収支予算書（正味財産増減）(案)");
    EXPECT_EQ(next.heading.periodFrom, "2017年 4月 1日から");
    EXPECT_EQ(next.heading.periodTo, "2017年12月31日まで");
    fees = find(next, "40410");
    EXPECT_EQ(fees->cells[1].text, "900,000");   // next year's budget
    EXPECT_EQ(fees->cells[2].text, "1,150,000"); // against this year's effective budget
    EXPECT_EQ(fees->cells[3].text, "△250,000");
    EXPECT_EQ(fees->cells[4].text, "次年度");
    o.fiscalYear = 0;
    EXPECT_EQ(budgetStatement(s, inst.session, 1, StatementKind::NextNetAssets, StatementLayout::A, o)
                  .heading.periodFrom.substr(0, 4),
              "2017");

    inst.session.adjustmentChoice = 1;
    EXPECT_EQ(budgetStatement(s, inst.session, 1, StatementKind::Funds, StatementLayout::A, o).heading.title,
              "収支予算書 【整理伝票を除く】");
}

TEST_F(BudgetStatementTest, ZeroAndSmallAccountChoices) {
    BudgetStatementOptions o;
    o.zeroAccounts = 1; // しない
    o.zeroDisplay = 1;
    auto r = budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::A, o);
    EXPECT_TRUE(find(r, "40410"));
    EXPECT_FALSE(find(r, "40420"));
    EXPECT_TRUE(hasName(r, "経常収益計"));           // level 4 always
    EXPECT_TRUE(hasName(r, "一般正味財産増減の部")); // headings too
    o.smallAccounts = 1;                             // 小科目を除く
    r = budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::A, o);
    EXPECT_FALSE(find(r, "40410"));
    EXPECT_TRUE(hasName(r, "受取会費"));
    EXPECT_TRUE(hasName(r, "一般正味財産期首残高")) << "an input row without a small-account mark stays";
    // Zero shown blank.
    o = {};
    o.zeroDisplay = 1;
    r = budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::A, o);
    EXPECT_EQ(find(r, "40420")->cells[1].text, "");
    EXPECT_EQ(find(r, "40420")->cells[1].value, 0);
    o.rowHeight = "x";
    EXPECT_THROW(budgetStatement(s, inst.session, 1, StatementKind::NetAssets, StatementLayout::A, o), Refusal);
}

TEST_F(BudgetStatementTest, SupplementaryStatementOfEachRevision) {
    SupplementaryOptions o;
    auto second = supplementaryBudgetStatement(s, inst.session, 1, BudgetTable::NetAssets, 2, o);
    EXPECT_EQ(second.heading.title, "第２回収支(正味財産)補正予算書");
    const auto* fees = find(second, "40410");
    EXPECT_EQ(fees->cells[1].text, "1,200,000");
    EXPECT_EQ(fees->cells[2].text, "-50,000");
    EXPECT_EQ(fees->cells[3].text, "1,150,000");
    auto first = supplementaryBudgetStatement(s, inst.session, 1, BudgetTable::NetAssets, 1, o);
    EXPECT_EQ(find(first, "40410")->cells[1].text, "1,000,000");
    // Receipts first: the first debit row comes after every credit row.
    bool debitSeen = false;
    for (const auto& row : second.rows) {
        if (row.code == "50110")
            debitSeen = true;
        if (debitSeen)
            EXPECT_NE(row.code, "40410");
    }
    // Without 大科目 and without zero accounts only rows with figures remain, headings gone.
    o.zeroAccounts = 1;
    o.majorAccounts = 1;
    auto lean = supplementaryBudgetStatement(s, inst.session, 1, BudgetTable::NetAssets, 2, o);
    EXPECT_FALSE(hasName(lean, "一般正味財産増減の部"));
    EXPECT_TRUE(find(lean, "40410"));
    EXPECT_EQ(supplementaryBudgetStatement(s, inst.session, 1, BudgetTable::Funds, 3, o).heading.title,
              "第３回収支補正予算書");
}

TEST_F(BudgetStatementTest, OptionsComeBackCorrected) {
    BudgetStatementOptions o;
    o.leftMargin = "5";
    o.rowHeight = "12";
    o.notes = 0;
    saveBudgetStatementOptions(s, o);
    auto back = loadBudgetStatementOptions(s);
    EXPECT_EQ(back.leftMargin, "20");
    EXPECT_EQ(back.rowHeight, "5");
    EXPECT_EQ(back.notes, 0);

    SupplementaryOptions so;
    so.rowHeight = "ab";
    so.leftMargin = "9";
    so.period = 1;
    saveSupplementaryOptions(s, so);
    auto sback = loadSupplementaryOptions(s);
    EXPECT_EQ(sback.rowHeight, "5");
    EXPECT_EQ(sback.leftMargin, "20");
    EXPECT_EQ(sback.period, 1);
}

} // namespace
