// The financial-discipline figures on hand-set balances: 使途不特定財産額 deducts every marked
// 控除対象財産 kind net of the liabilities marked for it, and 公益目的事業比率 takes the typed-in
// adjustments.
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/unit_choice.h"
#include "masters/deduction_kinds.h"
#include "statements/financial_discipline.h"
#include "support/generated_year.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;

namespace {

class Discipline : public test::GeneratedYearTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGeneratedYear(300, 21, 3));
        core::commitUnitChoice(s, session, 0);
        compute::runTotalProcessing(s, session);
        // Only the balances set below count.
        s.exec(R"(UPDATE "WWW"."kamoku" SET "残高合計"=0 WHERE FlgB=1)");
        s.exec(R"(UPDATE "WWW"."kamoku" SET "残高合計"=20000000 WHERE FlgB=1 AND FlgG=140)");
    }
    void balance(const std::string& code, std::int64_t v) {
        s.exec(R"(UPDATE "WWW"."kamoku" SET "残高合計"=? WHERE code=?)", {v, code});
    }

    // 公1 6,000,000, 収1 2,000,000 and 法人 2,000,000 of ordinary expenses; nothing last year.
    static statements::ActivityFigures expenses() {
        statements::ActivityFigures f;
        for (auto [unit, kind] : {std::pair{1, 'K'}, {2, 'S'}, {3, 'H'}})
            f.columns.push_back({unit, "", masters::Activity{kind, kind == 'H' ? 0 : 1}, false});
        statements::ActivityAccount a;
        a.code = "50110";
        a.line = statements::kLineOrdinaryExpense;
        a.current = {-6000000, -2000000, -2000000};
        a.previous = {0, 0, 0};
        f.accounts.push_back(a);
        f.openingGeneral = f.openingDesignated = {0, 0, 0};
        return f;
    }
};

const reports::Row* rowWithCode(const reports::Report& r, const std::string& code) {
    for (const auto& row : r.rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

TEST_F(Discipline, DeductsEveryKindNetOfItsLiabilities) {
    struct Mark {
        const char* code;
        std::optional<int> kind;
        std::int64_t balance;
    };
    const Mark marks[] = {
        {"11100", std::nullopt, 5000000}, // 基本財産土地, role 11 left unmarked: deducted, no kind stated
        {"11120", 0, 700000},             // 基本財産投資有価証券 marked 対象外: not deducted
        {"11310", 1, 3000000},            // 建物 1号
        {"21100", 1, 1200000},            // 長期借入金 for the 建物
        {"11340", 2, 400000},             // 什器備品 2号
        {"20140", 2, 600000},             // 短期借入金 above it: the kind comes to 0, not −200,000
        {"11230", 4, 800000},             // 特定費用準備資金 4号
        {"10140", 7, 1000000},            // 定期預金 as 公益目的事業継続予備財産
        {"11350", std::nullopt, 900000},  // 土地 unmarked, not role 11: not deducted
    };
    for (const auto& m : marks) {
        masters::setDeductionKind(s, m.code, m.kind);
        balance(m.code, m.balance);
    }
    auto d = statements::financialDiscipline(s, expenses(), {});
    // 1号 3,000,000 − 1,200,000 = 1,800,000; 2号 max(0, 400,000 − 600,000) = 0; 4号 800,000;
    // 予備 1,000,000; unstated 5,000,000: 8,600,000 in all, 20,000,000 − 8,600,000 = 11,400,000 left.
    struct Expect {
        int kind;
        std::int64_t amount;
        std::size_t assets, liabilities;
    };
    const Expect want[] = {{1, 1800000, 1, 1}, {2, 0, 1, 1}, {4, 800000, 1, 0}, {7, 1000000, 1, 0}, {-1, 5000000, 1, 0}};
    ASSERT_EQ(d.deductions.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.deductions[i].kind, want[i].kind);
        EXPECT_EQ(d.deductions[i].amount, want[i].amount);
        EXPECT_EQ(d.deductions[i].assets.size(), want[i].assets);
        EXPECT_EQ(d.deductions[i].liabilities.size(), want[i].liabilities);
    }
    EXPECT_EQ(d.restrictedAssets, 8600000);
    EXPECT_EQ(d.unrestricted, 11400000);
    // Limit: this year's 公益目的事業費 alone (6,000,000); excess 11,400,000 − 6,000,000.
    EXPECT_EQ(d.limit, 6000000);

    // The report shows each account under its kind, the liabilities as deductions, and the steps.
    auto r = statements::financialDisciplineReport(s, session, d);
    EXPECT_EQ(test::cell(rowWithCode(r, "11310"), 1), 3000000);
    EXPECT_EQ(test::cell(rowWithCode(r, "21100"), 1), -1200000);
    EXPECT_EQ(rowWithCode(r, "11120"), nullptr);
    EXPECT_EQ(rowWithCode(r, "11350"), nullptr);
    EXPECT_NE(test::rowNamed(r, "　　第1号　公益目的保有財産"), nullptr);
    EXPECT_NE(test::rowNamed(r, "　　　小計（負債が上回るため0）"), nullptr);
    EXPECT_EQ(test::cell(test::rowNamed(r, "　　控除対象財産の合計"), 1), 8600000);
    EXPECT_EQ(test::cell(test::rowNamed(r, "　③使途不特定財産額（①－②）"), 1), 11400000);
    EXPECT_EQ(test::cell(test::rowNamed(r, "　⑤超過額（③－④、超過しないときは0）"), 1), 5400000);
}

TEST_F(Discipline, MarksAreRefusedWhereTheyMeanNothing) {
    for (auto [code, kind] : {std::pair<const char*, int>{"30200", 1}, // 一般純資産
                              {"50110", 1},                           // a P/L account
                              {"11000", 1},                           // a heading
                              {"11310", 8}}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(masters::setDeductionKind(s, code, kind), Refusal);
        EXPECT_EQ(masters::deductionKind(s, code), std::nullopt);
    }
    EXPECT_EQ(masters::parseDeductionKind("4号"), 4);
    EXPECT_EQ(masters::parseDeductionKind("予備財産"), 7);
    EXPECT_EQ(masters::parseDeductionKind(""), std::nullopt);
    EXPECT_THROW(masters::parseDeductionKind("9"), Refusal);
}

TEST_F(Discipline, RatioTakesTheTypedAdjustments) {
    struct Case {
        std::int64_t provisions, enrichment, deemed;
        std::int64_t adjusted; // 6,000,000 + the three
        double ratio;          // adjusted ÷ (adjusted + 2,000,000 + 2,000,000)
    };
    const Case cases[] = {
        {0, 0, 0, 6000000, 0.6},                                       // 6 ÷ 10
        {-500000, 1000000, 300000, 6800000, 6800000.0 / 10800000.0},   // 6.8 ÷ 10.8
        {-3000000, 0, 0, 3000000, 3000000.0 / 7000000.0},              // 3 ÷ 7: below one half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adjusted);
        auto d = statements::financialDiscipline(s, expenses(), {}, {c.provisions, c.enrichment, c.deemed});
        EXPECT_EQ(d.publicExpenses, 6000000);
        EXPECT_EQ(d.adjustedPublic, c.adjusted);
        EXPECT_DOUBLE_EQ(d.publicRatio, c.ratio);
        EXPECT_EQ(d.limit, c.adjusted); // this year alone, adjusted
        auto r = statements::financialDisciplineReport(s, session, d);
        EXPECT_EQ(test::cell(test::rowNamed(r, "　②引当金の調整額"), 1), c.provisions);
        EXPECT_EQ(test::cell(test::rowNamed(r, "　③公益充実資金の積立額"), 1), c.enrichment);
        EXPECT_EQ(test::cell(test::rowNamed(r, "　④みなし費用額"), 1), c.deemed);
        EXPECT_EQ(test::cell(test::rowNamed(r, "　⑤公益実施費用額（①＋②＋③＋④）"), 1), c.adjusted);
        EXPECT_NE(test::rowNamed(r, c.ratio >= 0.5 ? "　判定：50％以上" : "　判定：50％未満"), nullptr);
    }
    EXPECT_EQ(statements::parseAdjustmentAmount(" -1200 ", "--deemed-costs"), -1200);
    for (const char* bad : {"", "1,000", "x", "-"})
        EXPECT_THROW(statements::parseAdjustmentAmount(bad, "--deemed-costs"), Refusal) << bad;
}

} // namespace
