// On a generated corporation-year (three units, common lines divided by ratios, adjusting and
// unsettled vouchers) every unit's books balance.
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace koeki;
using koeki::util::Date;

namespace {

TEST(GeneratedYearTest, EveryUnitBalances) {
    test::TempDir dir;
    bench::generateCorporationYear(dir.str(), 3000);
    store::Store s;
    core::Session session;
    ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
    ASSERT_TRUE(core::login(s, session, "4817").accepted);
    core::readProgramHeader(s, session);
    ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    auto one = [&](const std::string& sql) { return store::asInt(s.queryOne(sql)->at(0)); };
    for (int unit = 1; unit <= 3; ++unit) {
        for (int adjust : {0, 1, 2}) {
            SCOPED_TRACE("unit " + std::to_string(unit) + " adjust " + std::to_string(adjust));
            core::commitUnitChoice(s, session, unit);
            session.adjustmentChoice = adjust;
            session.unsettledChoice = adjust == 1 ? 1 : 0;
            auto result = compute::runComputation(s, session, Date::fromYmd(2016, 7, 1), Date::fromYmd(2017, 1, 31));
            ASSERT_TRUE(result.ok) << result.message;
            auto assets = one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='19000')");
            EXPECT_NE(assets, 0);
            EXPECT_EQ(assets, one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='30990')"));
            EXPECT_EQ(one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE FlgG=140)"),
                      one(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE FlgG=141)"));
            EXPECT_EQ(one(R"(SELECT "残高合計" FROM "WWW"."kamoku2" WHERE code='#0020')"),
                      one(R"(SELECT sum(CASE WHEN FlgC=0 THEN "残高合計" ELSE -"残高合計" END) FROM "WWW"."kamoku"
                             WHERE FlgG=1 AND FlgA=0)"));
        }
    }
}

} // namespace
