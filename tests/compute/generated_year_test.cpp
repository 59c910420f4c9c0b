// On a generated corporation-year (three units, common lines divided by ratios, adjusting and
// unsettled vouchers) every unit's books balance.
#include "compute/calc_funds.h"
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "compute/property_list.h"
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

namespace {

using namespace koeki;

// Every work table a run fills, as text, in key order.
std::string dumpRun(store::Store& s) {
    std::string out;
    for (const char* sql : {R"(SELECT * FROM "WWW"."kamoku" ORDER BY code)", R"(SELECT * FROM "WWW"."kamoku2" ORDER BY SNo)",
                            R"(SELECT * FROM "WWW"."hojokamoku" ORDER BY kamoku_CD, hojo_CD)",
                            R"(SELECT * FROM "WWW"."WTBL7" ORDER BY code, FlgC, tekiyoumei)"})
        for (const auto& r : s.query(sql)) {
            for (std::size_t i = 0; i < r.size(); ++i)
                out += (store::isNull(r.at(i)) ? std::string("∅") : store::asText(r.at(i))) + ",";
            out += "\n";
        }
    return out;
}

// The run as it was made line by line, every line of the unit read and counted on its own.
compute::RunResult runLineByLine(store::Store& s, const core::Session& session, Date from, Date to) {
    compute::Period period{session.fiscalStart, from, to, session.adjustmentChoice, session.unsettledChoice};
    store::Transaction tx(s);
    compute::prepareAccountComputation(s, session);
    compute::AccountComputation accounts(s, period);
    compute::FundComputation funds(s, period);
    core::forEachUnitLine(s, session, [&](const core::UnitLine& line) {
        if (!accounts.addLine(line))
            return false;
        funds.addLine(line);
        return true;
    });
    accounts.finish();
    accounts.save();
    if (!accounts.result().ok)
        return accounts.result();
    funds.finish();
    funds.save();
    compute::buildPropertyList(s);
    compute::cleanUpAccounts(s);
    compute::cleanUpFunds(s);
    tx.commit();
    return accounts.result();
}

// The run adds up lines that count alike before counting them: every figure, the breakdown by
// description with its line counts included, must be what counting line by line gives, for each
// unit and the total, whatever the period and voucher choices.
TEST(GeneratedYearTest, AddedUpLinesGiveTheFiguresOfLineByLine) {
    test::TempDir dir;
    bench::generateCorporationYear(dir.str(), 3000, "", 11);
    store::Store s;
    core::Session session;
    ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
    ASSERT_TRUE(core::login(s, session, "4817").accepted);
    core::readProgramHeader(s, session);
    ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
    // Lines the generator does not make: common lines whose share is nothing for some units or that
    // carry one amount only, unit lines of nothing or with unequal sides, an impossible date, an
    // empty description and one cut at "／", a line past the year, a marked internal transaction.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku,
              tekiyou1, FlgT, FlgU, FlgV, FlgW) VALUES
              (900001, 1, 20160510, '50110', '10120', NULL, NULL, 1, 1, '端数', 0, NULL, NULL, 0),
              (900001, 2, 20160510, '50110', '10120', NULL, NULL, 3, NULL, '端数', 0, NULL, NULL, 0),
              (900001, 3, 20161010, '50150', '10120', NULL, NULL, -7, -7, NULL, 0, 1, NULL, 0),
              (900002, 1, 20160610, '50110', '10110', NULL, NULL, 0, 0, '', 2, NULL, NULL, 0),
              (900002, 2, 20160610, '50110', '10110', NULL, NULL, 500, 300, '差額／あり', 2, NULL, 1, 0),
              (900003, 1, 20160230, '50110', '10110', NULL, NULL, 800, 800, '日付', 1, NULL, NULL, 0),
              (900003, 2, 20170401, '50110', '10110', NULL, NULL, 800, 800, '翌年', 1, NULL, NULL, 0),
              (900004, 1, 20160710, '50240', '10120', NULL, NULL, 900, 900, '内部', 3, NULL, NULL, 1),
              (900005, 1, 20160815, '10120', '10110', NULL, NULL, 0, 250, NULL, 0, NULL, NULL, 0))");
    struct Choice {
        Date from, to;
        int adjust, unsettled;
    };
    const Choice choices[] = {{Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31), 0, 0},
                              {Date::fromYmd(2016, 7, 1), Date::fromYmd(2017, 1, 31), 1, 1},
                              {Date::fromYmd(2016, 9, 1), Date::fromYmd(2016, 6, 30), 2, 0}};
    for (int unit : {1, 2, 3, 0}) {
        core::commitUnitChoice(s, session, unit);
        for (bool eliminate : {false, true}) {
            if (unit != 0 && eliminate)
                continue;
            session.eliminateMarked = eliminate;
            for (const auto& c : choices) {
                SCOPED_TRACE("unit " + std::to_string(unit) + " adjust " + std::to_string(c.adjust) + " eliminate " +
                             std::to_string(eliminate));
                session.adjustmentChoice = c.adjust;
                session.unsettledChoice = c.unsettled;
                // Unit 0's balance-sheet rows keep their 差異２ from run to run: both runs start
                // from the same merged masters.
                auto merge = [&] {
                    if (unit == 0)
                        compute::runTotalProcessing(s, session);
                };
                merge();
                ASSERT_TRUE(runLineByLine(s, session, c.from, c.to).ok);
                const std::string lineByLine = dumpRun(s);
                merge();
                ASSERT_TRUE(compute::runComputation(s, session, c.from, c.to).ok);
                EXPECT_EQ(dumpRun(s), lineByLine);
            }
        }
    }
}

} // namespace
