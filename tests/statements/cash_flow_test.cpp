// The cash-flow statement on generated years of both standards: it closes on the balance sheet's
// cash for every unit and for unit 0, its first line is the change of the net assets, and what moved
// no cash (depreciation written off an asset) is added back in 事業活動 instead of counting as a sale
// of the asset.
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/unit_choice.h"
#include "masters/cash_flow_classes.h"
#include "statements/cash_flow.h"
#include "support/generated_year.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;
using koeki::util::Date;

namespace {

class CashFlowYear : public test::GeneratedYearTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGeneratedYear(1500, 5, GetParam())); }

    void compute(int unit) {
        core::commitUnitChoice(s, session, unit);
        if (unit == 0)
            compute::runTotalProcessing(s, session);
        auto result = compute::runComputation(s, session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31));
        ASSERT_TRUE(result.ok) << result.message;
    }
    // A voucher line of unit 1 at the year's end.
    void post(const char* debit, const char* credit, std::int64_t amount) {
        static std::int64_t sno = 900000;
        s.exec("INSERT INTO \"AAA\".\"denpyou1\" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, "
               "FlgT, FlgW) VALUES (?, 1, 20170331, ?, ?, ?, ?, '', 1, 0)",
               {++sno, std::string(debit), std::string(credit), amount, amount});
    }
    std::int64_t work(const std::string& sql) { return store::asInt(s.queryOne(sql)->at(0)); }
};

const statements::CashFlowLine* lineFor(const std::vector<statements::CashFlowLine>& lines, const std::string& name) {
    for (const auto& l : lines)
        if (l.name == name)
            return &l;
    return nullptr;
}

TEST_P(CashFlowYear, ClosesOnCashForEveryUnit) {
    for (int unit : {1, 2, 3, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        ASSERT_NO_FATAL_FAILURE(compute(unit));
        auto flow = statements::cashFlow(s, session);
        EXPECT_TRUE(flow.closes()) << flow.carriedClosing() << " / " << flow.cashClosing;
        // Cash is the balance sheet's 現金預金 (the accounts below it).
        EXPECT_EQ(flow.cashClosing,
                  work(R"(SELECT sum("残高合計") FROM "WWW"."kamoku" WHERE FlgB=1 AND FlgA=0 AND code BETWEEN '10110' AND '10140')"));
        // The first line is the change of the balance sheet's net assets (role 140).
        EXPECT_EQ(flow.netChange, work(R"(SELECT "残高合計"-"前残高" FROM "WWW"."kamoku" WHERE FlgB=1 AND FlgG=140)"));
        EXPECT_LT(flow.investingTotal, 0); // equipment bought every year

        auto report = statements::cashFlowReport(s, session, flow);
        ASSERT_FALSE(report.rows.empty());
        EXPECT_EQ(report.rows.back().cells[0].text, "Ⅵ　現金及び現金同等物の期末残高");
        EXPECT_EQ(report.rows.back().cells[1].value, flow.cashClosing);
    }
}

TEST_P(CashFlowYear, NonCashLinesAreAddedBackAndLoansAreFinancing) {
    ASSERT_NO_FATAL_FAILURE(compute(1));
    auto before = statements::cashFlow(s, session);
    const std::string equipment = "什器備品の取得による支出";
    ASSERT_NE(lineFor(before.investing, equipment), nullptr);

    post("50170", "11340", 120000); // depreciation written off the equipment
    post("10120", "21100", 3000000); // a long-term loan received
    post("21100", "10120", 500000);  // and partly repaid
    post("50110", "20100", 70000);   // salaries owed at the year's end
    ASSERT_NO_FATAL_FAILURE(compute(1));
    auto flow = statements::cashFlow(s, session);
    EXPECT_TRUE(flow.closes()) << flow.carriedClosing() << " / " << flow.cashClosing;
    auto dep = lineFor(flow.adjustments, "減価償却費");
    ASSERT_NE(dep, nullptr);
    EXPECT_EQ(dep->amount, 120000);
    EXPECT_EQ(dep->code, "50170");
    // The write-off is no sale of the equipment; the purchases are as before.
    EXPECT_EQ(lineFor(flow.investing, "什器備品の売却等による収入"), nullptr);
    EXPECT_EQ(lineFor(flow.investing, equipment)->amount, lineFor(before.investing, equipment)->amount);
    EXPECT_EQ(flow.investingTotal, before.investingTotal);
    EXPECT_EQ(lineFor(flow.financing, "長期借入金の増加による収入")->amount, 3000000);
    EXPECT_EQ(lineFor(flow.financing, "長期借入金の返済による支出")->amount, -500000);
    EXPECT_EQ(flow.financingTotal, before.financingTotal + 2500000);
    EXPECT_EQ(lineFor(flow.adjustments, "未払金の増減額")->amount, 70000);
    EXPECT_EQ(flow.netChange, before.netChange - 190000);
    EXPECT_EQ(flow.operatingTotal, before.operatingTotal);
}

TEST_P(CashFlowYear, ClassesDefaultByTheChartAndCanBeSet) {
    std::map<std::string, int> cls;
    for (const auto& c : masters::cashFlowClasses(s))
        cls[c.code] = c.cls;
    EXPECT_EQ(cls["10110"], masters::kCashFlowCash);
    EXPECT_EQ(cls["10140"], masters::kCashFlowCash);
    EXPECT_EQ(cls["10210"], masters::kCashFlowOperating); // 未収金
    EXPECT_EQ(cls["11100"], masters::kCashFlowInvesting); // 基本財産土地
    EXPECT_EQ(cls["11340"], masters::kCashFlowInvesting);
    EXPECT_EQ(cls["20100"], masters::kCashFlowOperating); // 未払金
    EXPECT_EQ(cls["20140"], masters::kCashFlowFinancing); // 短期借入金
    EXPECT_EQ(cls["21110"], masters::kCashFlowOperating); // 退職給付引当金
    EXPECT_EQ(cls["30130"], masters::kCashFlowNone);
    EXPECT_FALSE(cls.count("10100")) << "a total is no posting account";

    // 定期預金 of more than three months is no cash equivalent: as an investment it leaves cash.
    masters::setCashFlowClass(s, "10140", masters::kCashFlowInvesting);
    ASSERT_NO_FATAL_FAILURE(compute(1));
    auto flow = statements::cashFlow(s, session);
    EXPECT_TRUE(flow.closes());
    EXPECT_EQ(flow.cashClosing,
              work(R"(SELECT sum("残高合計") FROM "WWW"."kamoku" WHERE FlgB=1 AND FlgA=0 AND code BETWEEN '10110' AND '10130')"));
    masters::setCashFlowClass(s, "10140", std::nullopt);
    EXPECT_EQ(masters::cashFlowClasses(s)[3].cls, masters::kCashFlowCash);

    EXPECT_THROW(masters::setCashFlowClass(s, "10100", 2), Refusal);  // a total
    EXPECT_THROW(masters::setCashFlowClass(s, "50110", 2), Refusal);  // an activity account
    EXPECT_THROW(masters::setCashFlowClass(s, "10110", 5), Refusal);  // no such class
    EXPECT_THROW(masters::parseCashFlowClass("投資"), Refusal);
    EXPECT_EQ(masters::parseCashFlowClass("財務活動"), 4);
    EXPECT_EQ(masters::parseCashFlowClass("既定"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Charts, CashFlowYear, ::testing::Values(1, 2, 3));

} // namespace
