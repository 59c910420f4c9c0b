// Monthly totals on a generated year: the twelve movements add up to the year's movement and the
// last cumulative month is the closing balance, for every account and fund line of a unit and of
// the total; headings and month captions.
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "compute/monthly_totals.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/installation.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>

using namespace koeki;
using koeki::util::Date;

namespace {

using Values = std::map<std::string, std::int64_t>;

// Each row's column "k" becomes the key and its second column the value, with NULL read as 0, so a
// missing figure and a zero compare equal.
Values read(store::Store& s, const std::string& sql) {
    Values v;
    for (const auto& r : s.query(sql))
        v[r.getText("k")] = store::isNull(r.at(1)) ? 0 : store::asInt(r.at(1));
    return v;
}

// Adds the twelve month columns with each NULL counted as 0, for comparison with the year's single
// figure.
const char* kMonthSum = "ifnull(M1,0)+ifnull(M2,0)+ifnull(M3,0)+ifnull(M4,0)+ifnull(M5,0)+ifnull(M6,0)+ifnull(M7,0)+"
                        "ifnull(M8,0)+ifnull(M9,0)+ifnull(M10,0)+ifnull(M11,0)+ifnull(M12,0)";

TEST(MonthlyTotalsTest, MonthsAddUpToTheYearAndEndAtTheClosingBalance) {
    test::TempDir dir;
    bench::generateCorporationYear(dir.str(), 4000, "", 3, 1, true);
    store::Store s;
    core::Session session;
    ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
    ASSERT_TRUE(core::login(s, session, "4817").accepted);
    core::readProgramHeader(s, session);
    ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    Date from = Date::fromYmd(2016, 4, 1), to = Date::fromYmd(2017, 3, 31);
    // Posting rows outside the net-asset roles, and the balance sheet's totals.
    const std::string accounts = " FROM \"WWW\".%s WHERE (FlgA=0 AND ifnull(FlgG, 0)<100) OR code IN "
                                 "('19000', '30990', '10100')";
    // Puts the table name in place of "%s" in the shared filter, so the same account rows are
    // picked from kamoku and from tukibetu and can be compared key by key.
    auto sql = [&](const std::string& cols, const char* table) {
        std::string where = accounts;
        where.replace(where.find("%s"), 2, table);
        return "SELECT code AS k, " + cols + where;
    };
    // Unit 1 and the total (unit 0), each with and without adjusting vouchers, over the whole
    // fiscal year from April to March.
    for (int unit : {1, 0}) {
        for (int adjust : {0, 1}) {
            SCOPED_TRACE("unit " + std::to_string(unit) + " adjust " + std::to_string(adjust));
            core::commitUnitChoice(s, session, unit);
            session.adjustmentChoice = adjust;
            // Unit 0's figures come from the merged masters and vouchers, so the total processing
            // has to run before its computation.
            if (unit == 0)
                compute::runTotalProcessing(s, session);
            compute::setWorkPeriod(s, from, to);
            ASSERT_TRUE(compute::runComputation(s, session, from, to).ok);
            auto movement = read(s, sql("\"残高\"", "kamoku"));
            auto closing = read(s, sql("\"残高合計\"", "kamoku"));
            auto fundMovement = read(s, R"(SELECT SNo AS k, "残高" FROM "WWW"."kamoku2" WHERE FlgA=0)");
            auto fundClosing = read(s, R"(SELECT SNo AS k, "残高合計" FROM "WWW"."kamoku2" WHERE FlgA=0)");
            // Guards against an empty filter result: two empty maps would compare equal and every
            // check below would pass without testing anything.
            ASSERT_GT(movement.size(), 50u);

            // In movement mode each month holds that month's movement, so M1 to M12 together, and
            // 月合計 too, must equal the period's 残高.
            ASSERT_TRUE(compute::computeMonthlyTotals(s, session, compute::MonthlyMode::Movement).ok);
            EXPECT_EQ(read(s, sql(kMonthSum, "tukibetu")), movement);
            EXPECT_EQ(read(s, sql("\"月合計\"", "tukibetu")), movement);
            EXPECT_EQ(read(s, std::string("SELECT SNo AS k, ") + kMonthSum + R"( FROM "WWW"."tukibetu2" WHERE FlgA=0)"),
                      fundMovement);

            // In cumulative mode each month carries the running balance, so M12 must be the
            // closing 残高合計; 月合計 is expected to be NULL here, as the check on 10110 shows.
            ASSERT_TRUE(compute::computeMonthlyTotals(s, session, compute::MonthlyMode::Cumulative).ok);
            EXPECT_EQ(read(s, sql("M12", "tukibetu")), closing);
            EXPECT_EQ(read(s, R"(SELECT SNo AS k, M12 FROM "WWW"."tukibetu2" WHERE FlgA=0)"), fundClosing);
            EXPECT_TRUE(s.queryOne(R"(SELECT "月合計" FROM "WWW"."tukibetu" WHERE code='10110')")->isNull("月合計"));
        }
    }
    // Puts back the default voucher choice before the report, which takes its settings from the
    // session.
    session.adjustmentChoice = 0;

    auto report = compute::monthlyTotalsReport(s, session, compute::MonthlyTable::NetAssets,
                                               compute::MonthlyMode::Cumulative, false);
    // Fourteen columns: index 1 holds April 2016 and index 12 holds March 2017, so the month
    // captions run from 1 to 12, with 執行額 last at index 13.
    ASSERT_EQ(report.columns.size(), 14u);
    EXPECT_EQ(report.columns[1].caption, " 16年04月");
    EXPECT_EQ(report.columns[12].caption, " 17年03月");
    EXPECT_EQ(report.columns[13].caption, "執行額");
    EXPECT_NE(report.heading.title.find("累　計"), std::string::npos);
}

TEST(MonthlyTotalsTest, InvalidSubAccountCodeStopsTheRun) {
    test::Installation inst;
    auto& s = inst.store;
    s.exec(R"(UPDATE "AAA"."BUMON" SET Bumonmei='一般会計' WHERE code=1)");
    // A minimal unit-1 chart: one asset account and one cash account.
    s.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "科目名", FlgA, FlgB, FlgC, FlgG) VALUES
              (1, '11100', '基本財産', 0, 1, 0, 11), (1, '10110', '現金', 0, 1, 0, 1))");
    // The debit side carries the sub-account code '999' on 11100, and the monthly run is expected
    // to stop on it with kMsgBadSubAccountCode.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10001, 1, 20160410, '11100', '10110', '999', 100, 100, 1))");
    core::readProgramHeader(s, inst.session);
    ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 3, 15)));
    core::commitUnitChoice(s, inst.session, 1);
    auto result = compute::computeMonthlyTotals(s, inst.session, compute::MonthlyMode::Movement);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, compute::kMsgBadSubAccountCode);
}

} // namespace
