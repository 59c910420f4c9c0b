/*
 * Tests the printed financial statements of a one-unit installation. The fixture gives cash
 * (10110) and 30200 an opening 1,000,000, budgets 40410 with an initial budget and revisions,
 * posts 300,000 of fee receipts and a 12,000 stationery payment (50190), and computes the 2016
 * fiscal year. Each test then builds reports with statementReport from a statement, a fund layout
 * and print options. It checks headings, amounts, which rows print, column layouts, how options
 * are parsed and stored, and the footnote file for each unit.
 */
#include "statements/financial_statements.h"

#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace koeki;
using namespace koeki::statements;
using koeki::util::Date;

namespace {

struct StatementsTest : ::testing::Test {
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
        // The detailed budget is 400,000 initial, revisions of 60,000 + 30,000 + 10,000, and 5,000
        // in 補正額４; the stored 予算 of 500,000 is not their sum (505,000), and layout D shows that
        // stored figure.
        s.exec(R"(UPDATE "AAA"."Mkamoku2" SET "予算"=500000, "当初予算"=400000, "補正額１"=60000, "補正額２"=30000,
                  "補正額３"=10000, "補正額４"=5000 WHERE B_ID=1 AND code='40410')");
        // Cash rises by 100,000 + 150,000 + 50,000 = 300,000 of fees and falls by 12,000 for
        // stationery, giving the 1,288,000 the balance sheet shows; the three fee vouchers have
        // different descriptions, which layout C prints as three lines.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT)
                  VALUES (10001, 1, 20160410, '10110', '40410', 100000, 100000, '正会員会費／4月', 1),
                         (10002, 1, 20160411, '10110', '40410', 150000, 150000, '賛助会員会費', 1),
                         (10003, 1, 20160412, '10110', '40410', 50000, 50000, '入会金', 1),
                         (10004, 1, 20160415, '50190', '10110', 12000, 12000, '文具', 1))");
        // Unit 1 is chosen before computing, and the year from April 2016 to March 2017 is
        // computed once here, so each test starts from computed figures.
        core::commitUnitChoice(s, inst.session, 1);
        ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
    }

    reports::Report report(Statement st, FundLayout layout = FundLayout::A, StatementPrintOptions o = {}) {
        return statementReport(s, inst.session, st, layout, o);
    }
    // Returns the first row printed for the code, or nullptr; tests use it both as a presence
    // check and to read cells.
    static const reports::Row* row(const reports::Report& r, const std::string& code) {
        for (const auto& x : r.rows)
            if (x.code == code)
                return &x;
        return nullptr;
    }
    // Compares the first cell with blanks trimmed, so indentation in the printed name does not
    // matter.
    static bool hasName(const reports::Report& r, const std::string& name) {
        for (const auto& x : r.rows)
            if (util::trimBlanks(x.cells[0].text) == name)
                return true;
        return false;
    }
};

TEST_F(StatementsTest, HeadingsAndNegativesWithTriangles) {
    auto bs = report(Statement::BalanceSheet);
    EXPECT_EQ(bs.heading.title, "貸  借  対  照  表");
    EXPECT_EQ(bs.jobTitle, "決算書（貸借対照表）");
    EXPECT_EQ(bs.heading.periodFrom, "");
    EXPECT_EQ(bs.heading.periodTo, "2017年3月31日現在"); // the end date alone, as at that day
    // The standard in force (a 2016 fiscal year: the 平成20年 one) stands before the unit of amounts.
    EXPECT_EQ(bs.heading.amountUnit, "〔平成20年公益法人会計基準〕（単位　　円）");
    ASSERT_TRUE(row(bs, "10110"));
    EXPECT_EQ(row(bs, "10110")->cells[1].text, "1,288,000");
    EXPECT_TRUE(bs.rows.front().code.empty()); // a heading: no code, no figures
    EXPECT_FALSE(bs.rows.front().cells[1].value);

    auto pl = report(Statement::NetAssetsBudget);
    EXPECT_EQ(pl.heading.periodFrom, "2016年 4月 1日から");
    EXPECT_EQ(pl.heading.periodTo, "2017年 3月31日まで");
    EXPECT_EQ(pl.jobTitle, "決算書（正味財産増減計算書）");
    // An unbudgeted expense: 差異 = 予算 − 決算 = −12,000.
    ASSERT_TRUE(row(pl, "50190"));
    EXPECT_EQ(row(pl, "50190")->cells[3].text, "△12,000");
    EXPECT_EQ(*row(pl, "50190")->cells[3].value, -12000);
    // The statement name: no indentation lost, the part after "／".
    EXPECT_EQ(util::trimBlanks(row(pl, "50190")->cells[0].text), "消耗品費");
}

TEST_F(StatementsTest, RangeAndZeroRules) {
    StatementPrintOptions o;
    auto bs = report(Statement::BalanceSheet, FundLayout::A, o);
    EXPECT_TRUE(hasName(bs, "Ⅰ　資産の部"));   // headings always print
    EXPECT_FALSE(hasName(bs, "当座預金"));     // all zero
    EXPECT_FALSE(hasName(bs, "基本財産合計")); // a zero semi-major total
    // Options accumulate on o: letting in zero major totals brings back 流動負債合計, and then letting
    // in zero posting accounts brings back 当座預金.
    o.printZeroMajorAccounts = true;
    EXPECT_TRUE(hasName(report(Statement::BalanceSheet, FundLayout::A, o), "流動負債合計"));
    o.printZeroAccounts = true;
    EXPECT_TRUE(hasName(report(Statement::BalanceSheet, FundLayout::A, o), "当座預金"));

    // 大区分以上 leaves out posting accounts; the net-asset statement keeps its role-112 row in every
    // range, even when it is marked as a small account.
    s.exec(R"(UPDATE "WWW"."kamoku" SET FlgE=1 WHERE FlgG=112)");
    std::string openingCode = s.queryOne(R"(SELECT code FROM "WWW"."kamoku" WHERE FlgG=112)")->getText("code");
    // In both range 1 and range 2 the opening net-asset row stays and 50190 is left out; 11340
    // prints in range 1 only.
    for (int range : {1, 2}) {
        o.range = range;
        auto pl = report(Statement::NetAssets, FundLayout::A, o);
        EXPECT_TRUE(row(pl, openingCode)) << range;
        EXPECT_EQ(row(report(Statement::BalanceSheet, FundLayout::A, o), "11340") != nullptr, range == 1);
        EXPECT_FALSE(row(report(Statement::NetAssetsBudget, FundLayout::A, o), "50190")) << range;
    }
}

TEST_F(StatementsTest, FundLayouts) {
    auto d = report(Statement::Funds, FundLayout::D);
    ASSERT_EQ(d.columns.size(), 7u);
    auto* fees = row(d, "40410");
    ASSERT_TRUE(fees);
    EXPECT_EQ(*fees->cells[1].value, 400000); // 当初予算
    EXPECT_EQ(*fees->cells[2].value, 100000); // 補正額１ + ２ + ３
    EXPECT_EQ(*fees->cells[3].value, 5000);   // 流用充当
    // The stored budget of 500,000, then the year's 300,000 of fee receipts.
    EXPECT_EQ(*fees->cells[4].value, 500000);
    EXPECT_EQ(*fees->cells[5].value, 300000);

    // Layout C: the account's figures once, then one line per description.
    auto c = report(Statement::Funds, FundLayout::C);
    std::vector<const reports::Row*> lines;
    for (const auto& x : c.rows)
        if (x.code == "40410")
            lines.push_back(&x);
    ASSERT_EQ(lines.size(), 3u);
    // Only the first line carries the account's total and a rule above it; the description lines
    // below leave that cell empty.
    EXPECT_EQ(lines[0]->cells[2].text, "300,000");
    EXPECT_TRUE(lines[0]->ruleAbove);
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i]->cells[2].text, "");
        EXPECT_FALSE(lines[i]->ruleAbove);
    }
    // The amounts for each description in column 5 add back to the account's 300,000 (100,000 +
    // 150,000 + 50,000).
    std::int64_t sum = 0;
    for (auto* l : lines)
        sum += l->cells[5].value.value_or(0);
    EXPECT_EQ(sum, 300000);

    // Layout B prints the difference with a triangle, the other amounts plainly; B2 all with it.
    auto b = report(Statement::Funds, FundLayout::B);
    // Layout B ends with a 科目注記 column; B2 has one column fewer.
    EXPECT_EQ(b.columns.size(), 6u);
    EXPECT_EQ(b.columns.back().caption, "科目注記");
    EXPECT_EQ(report(Statement::Funds, FundLayout::B2).columns.size(), 5u);
}

TEST_F(StatementsTest, SizesAndPageNumbers) {
    StatementPrintOptions o;
    // Sizes and the first page are given as text: a number is taken as it is, and a first page
    // that is not a number falls back to 1, but a font size that is not a plain number is refused.
    o.firstPage = "5";
    o.rowHeight = "20";
    auto r = report(Statement::Funds, FundLayout::A, o);
    EXPECT_EQ(r.firstPageNumber, 5);
    EXPECT_EQ(r.rowHeight, 20);
    o.firstPage = "x";
    EXPECT_EQ(report(Statement::Funds, FundLayout::A, o).firstPageNumber, 1);
    o.amountFont = "９ｘ";
    EXPECT_THROW(report(Statement::Funds, FundLayout::A, o), Refusal);
}

TEST_F(StatementsTest, OptionsPersist) {
    // These are the defaults loaded before anything is saved: zero accounts hidden, page numbers
    // on, name font 9.
    auto o = loadStatementOptions(s);
    EXPECT_FALSE(o.printZeroAccounts);
    EXPECT_TRUE(o.pageNumbers);
    EXPECT_EQ(o.nameFont, "9");
    o.range = 2;
    o.firstPage = "3";
    o.pageNumbers = false;
    saveStatementOptions(s, o);
    auto back = loadStatementOptions(s);
    EXPECT_EQ(back.range, 2);
    EXPECT_EQ(back.firstPage, "3");
    EXPECT_FALSE(back.pageNumbers);
}

TEST_F(StatementsTest, FootnotesPerUnitBesideTheTemplate) {
    auto& session = inst.session;
    {
        // The template sits in the installation home with CRLF line ends; a unit without its own
        // file reads it with LF ends.
        std::ofstream t(inst.home() + "/cyuki.txt", std::ios::binary);
        t << "雛型\r\n２行目\r\n";
    }
    EXPECT_EQ(loadFootnotes(session, 3), "雛型\n２行目\n");
    // Saving for unit 3 writes cyuki3.txt in the data-path directory, and from then on unit 3
    // reads that file while other units still read the template.
    saveFootnotes(session, 3, "会計3の注記\n");
    EXPECT_EQ(footnotePath(session, 3), session.dataPathDirectory() + "cyuki3.txt");
    EXPECT_TRUE(std::filesystem::exists(session.dataPathDirectory() + "cyuki3.txt"));
    EXPECT_EQ(loadFootnotes(session, 3), "会計3の注記\n");
    EXPECT_EQ(loadFootnotes(session, 1), "雛型\n２行目\n"); // the template is untouched
    {
        // A Shift_JIS file from another editor: "注記" in CP932.
        std::ofstream f(footnotePath(session, 2), std::ios::binary);
        f << "\x92\x8d\x8b\x4c";
    }
    EXPECT_EQ(loadFootnotes(session, 2), "注記");
    // Text passed to statementReport comes back as the report's closingText.
    auto bs = statementReport(s, session, Statement::BalanceSheet, FundLayout::A, {}, "注記の本文");
    EXPECT_EQ(bs.closingText, "注記の本文");
}

} // namespace
