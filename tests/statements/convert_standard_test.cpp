// A generated 平成20年 year moved onto the 令和6年 chart keeps every voucher and gives the same
// balance sheet in every unit and in the total; a mapping onto an account of the wrong kind is
// refused and changes nothing.
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "masters/accounting_standard.h"
#include "masters/units.h"
#include "statements/convert_standard.h"
#include "support/generated_year.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "vouchers/history.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace koeki;
using koeki::util::Date;

namespace {

using Figures = std::map<std::string, std::int64_t>;

class ConvertStandard : public test::GeneratedYearTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGeneratedYear(2000, 3, 1));
        // A budget on an administrative expense, which meets the program expense of the same nature.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "予算"=100 WHERE B_ID=1 AND code IN ('50110','50520'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW)
                  SELECT max(SNo)+1, 1, 20160601, '50520', '10110', 5000, 5000, 1, 0 FROM "AAA"."denpyou1")");
    }
    Figures balanceSheet(int unit) {
        core::commitUnitChoice(s, session, unit);
        if (unit == 0)
            compute::runTotalProcessing(s, session);
        auto r = compute::runComputation(s, session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31));
        EXPECT_TRUE(r.ok) << r.message;
        Figures f;
        for (const auto& row : s.query(R"(SELECT code, "残高合計" FROM "WWW"."kamoku" WHERE FlgB=1)"))
            f[row.getText("code")] = row.isNull("残高合計") ? 0 : row.getInt("残高合計");
        return f;
    }
    std::pair<std::int64_t, std::int64_t> vouchers() {
        auto r = s.queryOne(R"(SELECT count(*) AS n, sum(Lkingaku) AS a FROM "AAA"."denpyou1")");
        return {r->getInt("n"), r->getInt("a")};
    }
    std::map<std::string, std::string> proposal() {
        std::map<std::string, std::string> m;
        for (const auto& l : statements::proposeMapping(s, masters::templateDirectory(dir.str(), 3)))
            if (!l.newCode.empty())
                m[l.oldCode] = l.newCode;
        return m;
    }
};

TEST_F(ConvertStandard, KeepsVouchersAndBalanceSheet) {
    std::map<int, Figures> before;
    for (int unit : {1, 2, 3, 0})
        before[unit] = balanceSheet(unit);
    auto countBefore = vouchers();
    auto mapping = proposal();
    EXPECT_EQ(mapping.at("50520"), "50110"); // 管理費／給料手当 → 給料手当
    EXPECT_EQ(mapping.at("50510"), "50105"); // 管理費／役員報酬 → 役員報酬

    const auto historyBefore = vouchers::historyCount(s);
    auto result = statements::convertToR6(s, session, masters::templateDirectory(dir.str(), 3), mapping);
    EXPECT_GT(result.voucherLines, 0);
    // Every voucher whose codes changed has its entry in the history, and the chain holds.
    EXPECT_GT(vouchers::historyCount(s), historyBefore);
    EXPECT_FALSE(vouchers::verifyHistory(s));
    EXPECT_EQ(vouchers(), countBefore);
    EXPECT_EQ(masters::accountingStandard(s), masters::Standard::R6);
    auto marked = s.queryOne(R"(SELECT count(*) AS n FROM "AAA"."kamoku" WHERE FlgK IS NOT NULL)");
    EXPECT_GT(marked->getInt("n"), 0);
    auto left = s.queryOne(R"(SELECT count(*) AS n FROM "AAA"."denpyou1" WHERE Lcode>='50500' AND Lcode<'50800')");
    EXPECT_EQ(left->getInt("n"), 0);
    // The two budgets of the same nature are one now.
    auto budget = s.queryOne(R"(SELECT "予算" FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='50110')");
    EXPECT_EQ(budget->getInt("予算"), 200);
    // The apportionment ratios of the expenses came along.
    auto ratio = s.queryOne(R"(SELECT A02 FROM "AAA"."kamoku" WHERE code='50105')");
    EXPECT_EQ(ratio->getInt("A02"), 50);

    for (int unit : {1, 2, 3, 0}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        EXPECT_EQ(balanceSheet(unit), before[unit]);
    }
    // A converted chart is not converted again, whoever asks.
    EXPECT_THROW(statements::proposeMapping(s, masters::templateDirectory(dir.str(), 3)), Refusal);
    EXPECT_THROW(statements::convertToR6(s, session, masters::templateDirectory(dir.str(), 3), mapping), Refusal);
}

TEST_F(ConvertStandard, RefusesAMismatchedOrMissingAccountAndChangesNothing) {
    auto countBefore = vouchers();
    auto chartBefore = s.queryOne(R"(SELECT count(*) AS n FROM "AAA"."kamoku")")->getInt("n");
    auto wrongSide = proposal();
    wrongSide["50520"] = "10110"; // an expense onto cash
    auto missing = proposal();
    missing.erase("50520"); // used by the vouchers, and the new chart has no 50520
    for (const auto* m : {&wrongSide, &missing}) {
        EXPECT_THROW(statements::convertToR6(s, session, masters::templateDirectory(dir.str(), 3), *m), Refusal);
        EXPECT_EQ(vouchers(), countBefore);
        EXPECT_EQ(s.queryOne(R"(SELECT count(*) AS n FROM "AAA"."kamoku")")->getInt("n"), chartBefore);
        EXPECT_EQ(masters::explicitStandard(s), std::nullopt);
    }
}

// The mapping file holds 旧コード,新コード and at most the two names: a row of 1 or 5 fields
// used to pass (the standard mapping ran for it), and is now refused naming the file and line.
TEST(MappingFile, ReadsTwoToFourFieldsInEitherEncodingAndRefusesOthers) {
    test::TempDir dir;
    auto read = [&](const std::string& bytes) {
        std::string path = dir.str() + "map.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return statements::readMappingFile(path);
    };
    auto m = read("\xEF\xBB\xBF\"旧コード\",\"新コード\",\"旧科目名\",\"新科目名\"\r\n"
                  "50520,50110,管理費／給料手当,給料手当\r\n50510,50105\r\n50530,\r\n");
    EXPECT_EQ(m, (std::map<std::string, std::string>{{"50520", "50110"}, {"50510", "50105"}}));
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {"50520\r\n", "対応表 map.csv の 1行目: 項目の数が 1 個です。"},
        {"50520,50110,a,b,c\r\n", "対応表 map.csv の 1行目: 項目の数が 5 個です。"},
        {"50520,50110\r\n5051X,50105\r\n", "対応表 map.csv の 2行目: 科目コード「5051X」が正しくありません。"},
        {"\x8b\x8c,x\r\n50520,\xff\r\n", "対応表 map.csv の 2行目: 2番目の項目の文字がシフトJIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            read(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const Refusal& r) {
            EXPECT_EQ(std::string(r.what()).rfind(c.message, 0), 0u) << r.what();
        }
    }
}

} // namespace
