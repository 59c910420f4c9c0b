#include "compute/calc_accounts.h"
#include "compute/calc_funds.h"
#include "compute/computation_run.h"
#include "compute/property_list.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::compute;
using koeki::store::Db;
using koeki::util::Date;
using koeki::util::Money;

namespace {

// A data path on the 公益 template chart with two units, opening balances and a few months of
// ordinary vouchers.
struct ComputationTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::saveUnit(s, {2, "公益会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        s.exec(R"(UPDATE "AAA"."kamoku" SET A00=100, A01=60, A02=40 WHERE code='50190')");
        // Opening balances of unit 1: cash 500,000 and deposits 1,500,000 against general net assets.
        opening(1, "10110", 500000);
        opening(1, "10120", 1500000);
        opening(1, "30200", 2000000);
        opening(1, "20100", 0);
        int n = 0;
        auto v = [&](int unit, int date, const char* debit, const char* credit, std::int64_t amount) {
            s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW)
                      VALUES (?, 1, ?, ?, ?, ?, ?, ?, 0))",
                   {std::int64_t(unit == 0 ? 990000 + ++n : unit * 10000 + ++n), std::int64_t(date), std::string(debit),
                    std::string(credit), amount, amount, std::int64_t(unit)});
        };
        v(1, 20160410, "10110", "40410", 300000); // membership fees in cash
        v(1, 20160415, "50190", "10110", 12000);  // supplies paid in cash
        v(1, 20160420, "10120", "10110", 100000); // cash into the bank: no fund movement
        v(1, 20160425, "50160", "20100", 8000);   // postage on account: not a fund movement
        v(1, 20160501, "11340", "10120", 250000); // equipment bought from the bank
        v(1, 20160610, "10110", "40910", 150);    // interest
        v(0, 20160612, "50190", "10110", 10000);  // common supplies, 60 % to unit 1
        v(2, 20160615, "10110", "40810", 50000);  // another unit's donation
        v(1, 20160701, "20100", "10120", 8000);   // the postage paid
    }
    void opening(int unit, const char* code, std::int64_t amount) {
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=? WHERE B_ID=? AND code=?)",
               {amount, std::int64_t(unit), std::string(code)});
    }
    RunResult run(int unit, Date from = Date::fromYmd(2016, 4, 1), Date to = Date::fromYmd(2017, 3, 31)) {
        core::commitUnitChoice(s, inst.session, unit);
        return runComputation(s, inst.session, from, to);
    }
    std::int64_t account(const char* code, const char* column) {
        auto r = s.queryOne("SELECT " + store::Store::quoteIdent(column) + " AS v FROM \"WWW\".\"kamoku\" WHERE code=?",
                            {std::string(code)});
        return r ? r->getInt("v") : -999999999;
    }
    std::int64_t byRole(int role, const char* column = "残高合計") {
        return s
            .queryOne("SELECT " + store::Store::quoteIdent(column) +
                          " AS v FROM \"WWW\".\"kamoku\" WHERE FlgG=? "
                          "ORDER BY code DESC LIMIT 1",
                      {std::int64_t(role)})
            ->getInt("v");
    }
    std::int64_t fund(const char* code, const char* column = "残高合計") {
        auto r = s.queryOne("SELECT " + store::Store::quoteIdent(column) +
                                " AS v FROM \"WWW\".\"kamoku2\" WHERE code=? "
                                "ORDER BY SNo LIMIT 1",
                            {std::string(code)});
        return r ? r->getInt("v") : -1; // -1: no such fund line
    }
    std::int64_t workingCapital() {
        return s
            .queryOne(R"(SELECT sum(CASE WHEN FlgC=0 THEN "残高合計" ELSE -"残高合計" END) AS v FROM "WWW"."kamoku"
                             WHERE FlgG=1 AND FlgA=0)")
            ->getInt("v");
    }
};

TEST_F(ComputationTest, TheBooksBalance) {
    for (int unit : {1, 2}) {
        SCOPED_TRACE(unit);
        ASSERT_TRUE(run(unit).ok);
        EXPECT_EQ(account("19000", "残高合計"), account("30990", "残高合計")); // assets = liabilities + net assets
        EXPECT_EQ(byRole(140), byRole(141));
        EXPECT_EQ(fund("#0020"), workingCapital());
    }
    ASSERT_TRUE(run(1).ok);
    EXPECT_EQ(account("10110", "残高合計"), 500000 + 300000 - 12000 - 100000 + 150 - 6000);
    EXPECT_EQ(account("50190", "借方"), 12000 + 6000); // its share of the common voucher
    EXPECT_EQ(account("10000", "残高合計"), 0);        // headings are cleared
    EXPECT_TRUE(s.queryOne(R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='10000')")->isNull("残高合計"));
    // The surplus of the year reaches the balance sheet's general net assets.
    std::int64_t surplus = 300000 + 150 - 12000 - 8000 - 6000;
    EXPECT_EQ(account("30200", "残高合計"), 2000000 + surplus);
    EXPECT_EQ(fund("40410", "貸方"), 300000); // fees received in cash
    EXPECT_EQ(fund("50160", "借方"), 8000);   // 未払金 is within the funds, so the expense is a payment
    EXPECT_EQ(fund("20100", "借方"), -1);     // paying it moves nothing within the funds
    EXPECT_EQ(s.queryOne(R"(SELECT "借方" FROM "WWW"."kamoku2" WHERE code='11340' AND FlgC=0)")->getInt("借方"),
              250000); // equipment bought: the payment line, not the sale line
}

TEST_F(ComputationTest, OpeningAndPeriodColumns) {
    ASSERT_TRUE(run(1, Date::fromYmd(2016, 5, 1), Date::fromYmd(2016, 6, 30)).ok);
    // April's movements are in the opening balance, July's are outside the period.
    EXPECT_EQ(account("10110", "前残高"), 500000 + 300000 - 12000 - 100000);
    EXPECT_EQ(account("10110", "借方"), 150);
    EXPECT_EQ(account("20100", "残高合計"), 8000);
    EXPECT_EQ(account("19000", "残高合計"), account("30990", "残高合計"));

    // "自" after "至": everything inside the year before "自" is opening.
    ASSERT_TRUE(run(1, Date::fromYmd(2017, 3, 1), Date::fromYmd(2016, 6, 30)).ok);
    EXPECT_EQ(account("10110", "借方"), 0);
    EXPECT_EQ(account("10110", "前残高"), 500000 + 300000 - 12000 - 100000 + 150 - 6000);
}

TEST_F(ComputationTest, BadMirroredSubAccountStopsTheRun) {
    // 11100 is a role-11 account: its sub-account code selects the net-asset row it mirrors onto.
    s.exec(R"(INSERT INTO "AAA"."hojokamoku" VALUES ('11100', '001', '誤り'))");
    masters::propagateChart(s, inst.session, true);
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10100, 1, 20160801, '11100', '10120', '001', 1000, 1000, 1))");
    auto r = run(1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, kMsgBadSubAccountCode);
}

// A run that failed half-way (a lock met after the work tables were refilled) used to leave
// kamoku with blank 借方/貸方/残高: the earlier figures were lost.
TEST_F(ComputationTest, FailedRunKeepsThePreviousFigures) {
    // A sub-account of the role-11 account that selects no link target (used at the end).
    s.exec(R"(INSERT INTO "AAA"."hojokamoku" VALUES ('11100', '001', '誤り'))");
    masters::propagateChart(s, inst.session, true);
    ASSERT_TRUE(run(1).ok);
    const std::int64_t cash = account("10110", "残高合計"), fees = fund("40410", "貸方");
    const std::int64_t listed = s.rowCount(Db::WWW, "WTBL");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10200, 1, 20160801, '10110', '40410', 5000, 5000, 1))");
    for (const char* step : {"accounts", "funds", "property", "cleanup"}) {
        SCOPED_TRACE(step);
        core::commitUnitChoice(s, inst.session, 1);
        EXPECT_THROW(runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31),
                                    [&](std::string_view done) {
                                        if (done == step)
                                            throw std::runtime_error("database is locked");
                                    }),
                     std::runtime_error);
        EXPECT_EQ(account("10110", "残高合計"), cash);
        EXPECT_EQ(fund("40410", "貸方"), fees);
        EXPECT_EQ(s.rowCount(Db::WWW, "WTBL"), listed);
    }
    // A run stopped by a sub-account code that cannot be linked keeps them too.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT)
              VALUES (10100, 1, 20160801, '11100', '10120', '001', 1000, 1000, 1))");
    EXPECT_FALSE(run(1).ok);
    EXPECT_EQ(account("10110", "残高合計"), cash);
    ASSERT_TRUE(s.queryOne(R"(SELECT 1 FROM "AAA"."denpyou1" WHERE SNo=10100)"));
    s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE SNo=10100)");
    ASSERT_TRUE(run(1).ok);
    EXPECT_EQ(account("10110", "残高合計"), cash + 5000);
}

TEST_F(ComputationTest, PropertyListEndsWithNetAssets) {
    ASSERT_TRUE(run(1).ok);
    auto rows = buildPropertyList(s);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().caption, kNetAssetsCaption);
    EXPECT_DOUBLE_EQ(*rows.back().amount,
                     static_cast<double>(account("19000", "残高合計") - account("29000", "残高合計")));
    EXPECT_EQ(s.rowCount(Db::WWW, "WTBL"), static_cast<std::int64_t>(rows.size()));
}

TEST(LineClassTest, Rules) {
    Period p{Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 6, 1), Date::fromYmd(2016, 6, 30), 0, 0};
    struct Case {
        const char* what;
        int adjust, unsettled;
        Date date;
        bool adjusting, unsettledLine;
        LineClass expected;
    } cases[] = {
        {"before the year", 0, 0, Date::fromYmd(2016, 3, 31), false, false, LineClass::Ignored},
        {"before the period", 0, 0, Date::fromYmd(2016, 5, 31), false, false, LineClass::Opening},
        {"in the period", 0, 0, Date::fromYmd(2016, 6, 1), false, false, LineClass::Period},
        {"after the period", 0, 0, Date::fromYmd(2016, 7, 1), false, false, LineClass::Ignored},
        {"adjusting left out", 1, 0, Date::fromYmd(2016, 6, 5), true, false, LineClass::Ignored},
        {"adjusting only: a normal one", 2, 0, Date::fromYmd(2016, 6, 5), false, false, LineClass::Opening},
        {"adjusting only: an adjusting one", 2, 0, Date::fromYmd(2016, 6, 5), true, false, LineClass::Period},
        {"adjusting only: before the period", 2, 0, Date::fromYmd(2016, 5, 5), true, false, LineClass::Opening},
        {"unsettled left out", 0, 1, Date::fromYmd(2016, 5, 5), false, true, LineClass::Ignored},
        {"unsettled kept", 0, 0, Date::fromYmd(2016, 6, 5), false, true, LineClass::Period},
    };
    for (const auto& c : cases) {
        p.adjustmentChoice = c.adjust;
        p.unsettledChoice = c.unsettled;
        EXPECT_EQ(classifyLine(p, c.date, c.adjusting, c.unsettledLine), c.expected) << c.what;
    }
}

} // namespace
