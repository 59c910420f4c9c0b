// The new fiscal year on a generated closed year with three units, on both template charts: the new
// data path starts from the closed year's balances, and any failure leaves the installation as it was.
#include "compute/calc_accounts.h"
#include "core/data_paths.h"
#include "core/startup.h"
#include "util/errors.h"
#include "vouchers/history.h"
#include "year_fixture.h"
#include "yearend/new_fiscal_year.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace koeki;
using koeki::util::Date;
using store::Db;

namespace {

// Keeps a store and its session together on the heap, so a test can close the year by resetting
// the pointer.
struct Opened {
    store::Store store;
    core::Session session;
};

// Opens the installation at home, logs in, reads the header and initialises the data path as of
// 2017-05-01. A failure throws, so a test that uses it stops there.
std::unique_ptr<Opened> openYear(const std::string& home) {
    auto o = std::make_unique<Opened>();
    if (!core::openProgramDirectory(o->store, o->session, home) || !core::login(o->store, o->session, "4817").accepted)
        throw std::runtime_error("open");
    core::readProgramHeader(o->store, o->session);
    if (!core::initialiseDataPath(o->store, o->session, Date::fromYmd(2017, 5, 1)))
        throw std::runtime_error("init");
    return o;
}

// Returns the first column of the first row as an integer, or 0 when the query returns no row.
std::int64_t one(store::Store& s, const std::string& sql, const std::vector<store::Value>& params = {}) {
    auto r = s.queryOne(sql, params);
    return r ? store::asInt(r->at(0)) : 0;
}

// The closed year's closing balances per unit: account code (or code/sub code) → 残高合計.
using Balances = std::map<std::string, std::int64_t>;
// For units 1 to 3, computes the closed year 2016-04-01 to 2017-03-31 on a copy of the session, so
// o.session keeps its own unit. It collects 残高合計 of FlgB=1 accounts by code and of their
// sub-accounts by code/sub, plus the FlgB=2, FlgA=0 sum under activity:previous.
std::map<int, Balances> closingBalances(Opened& o) {
    std::map<int, Balances> out;
    for (int unit = 1; unit <= 3; ++unit) {
        core::Session s = o.session;
        s.currentUnit = unit;
        s.currentUnitText = std::to_string(unit);
        auto run = compute::calcAccounts(o.store, s, {Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 4, 1),
                                                      Date::fromYmd(2017, 3, 31)});
        EXPECT_TRUE(run.ok) << run.message;
        for (const auto& r : o.store.query(R"(SELECT code, ifnull("残高合計",0) FROM "WWW"."kamoku" WHERE FlgB=1)"))
            out[unit][r.getText("code")] = store::asInt(r.at(1));
        for (const auto& r : o.store.query(R"(SELECT h.kamoku_CD || '/' || h.hojo_CD, ifnull(h."残高合計",0)
                                              FROM "WWW"."hojokamoku" h JOIN "WWW"."kamoku" k ON k.code=h.kamoku_CD
                                              WHERE k.FlgB=1)"))
            out[unit][store::asText(r.at(0))] = store::asInt(r.at(1));
        out[unit]["activity:" + std::string("previous")] =
            one(o.store, R"(SELECT ifnull(sum("残高合計"),0) FROM "WWW"."kamoku" WHERE FlgB=2 AND FlgA=0)");
    }
    return out;
}

// Reads the same keys from the new year's Mkamoku and Mhojokamoku, using 期首繰越 and the 前年実績 sum, so
// the two maps compare with a single EXPECT_EQ.
Balances openingBalances(store::Store& s, int unit) {
    Balances out;
    for (const auto& r : s.query(R"(SELECT code, ifnull("期首繰越",0) FROM "AAA"."Mkamoku" WHERE B_ID=? AND FlgB=1)",
                                 {std::int64_t(unit)}))
        out[r.getText("code")] = store::asInt(r.at(1));
    for (const auto& r : s.query(R"(SELECT h.kamoku_CD || '/' || h.hojo_CD, ifnull(h."期首繰越",0)
                                    FROM "AAA"."Mhojokamoku" h JOIN "AAA"."Mkamoku" k
                                      ON k.B_ID=h.B_ID AND k.code=h.kamoku_CD WHERE h.B_ID=? AND k.FlgB=1)",
                                 {std::int64_t(unit)}))
        out[store::asText(r.at(0))] = store::asInt(r.at(1));
    out["activity:previous"] = one(s, R"(SELECT ifnull(sum("前年実績"),0) FROM "AAA"."Mkamoku"
                                         WHERE B_ID=? AND FlgB=2 AND FlgA=0)",
                                   {std::int64_t(unit)});
    return out;
}

struct Installation {
    std::string pathName1;
    std::int64_t registryRows = 0;
    std::map<std::string, std::string> oldFolder;
};

// Records headM.PathName1, the number of PathRec rows and the bytes of the 2016 folder; two
// snapshots compare equal only if none of these changed.
Installation snapshot(const std::string& home) {
    Installation i;
    store::Store s;
    s.attach(Db::HM, home, true);
    i.pathName1 = store::asText(s.queryOne(R"(SELECT PathName1 FROM "HM"."headM")")->at(0));
    i.registryRows = one(s, R"(SELECT count(*) FROM "HM"."PathRec")");
    i.oldFolder = test::folderBytes(std::filesystem::path(home) / "2016");
    return i;
}

class NewFiscalYearTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The parameter selects the template chart, 1 or 2, for every test of the suite.
        test::generateClosedYear(home(), GetParam());
        // Settle the closed year once (data-path initialisation), so its files are at rest.
        openYear(home());
        before_ = snapshot(home());
    }
    std::string home() const { return dir_.str(); }

    // headM, the registry and the old data path are exactly as they were.
    void expectInstallationUnchanged() {
        auto now = snapshot(home());
        EXPECT_EQ(now.pathName1, before_.pathName1);
        EXPECT_EQ(now.registryRows, before_.registryRows);
        EXPECT_TRUE(now.oldFolder == before_.oldFolder) << "the old data path changed";
    }

    test::TempDir dir_;
    Installation before_;
};

TEST_P(NewFiscalYearTest, TheNewYearStartsFromTheClosedYearsBalances) {
    std::map<int, Balances> closing;
    std::int64_t keptBefore = 0;
    {
        // The enclosing scope closes this store before the installation is inspected again.
        auto o = openYear(home());
        closing = closingBalances(*o);
        // Lines dated after the boundary 2017-03-31 are the ones expected to carry into the new
        // year.
        keptBefore = one(o->store, R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE hizuke>20170331)");
        o->session.totalDone = true;
        std::vector<std::string> stages;
        yearend::NewYearHooks hooks;
        // Records each caption once per run of consecutive progress calls; six distinct stages are
        // expected.
        hooks.progress = [&](yearend::NewYearStage st, int, int) {
            std::string c = yearend::stageCaption(st);
            if (stages.empty() || stages.back() != c)
                stages.push_back(c);
        };
        // From the fiscal start 2016-04-01 the proposed boundary is the day before the next start,
        // 2017-03-31.
        EXPECT_EQ(yearend::proposedBoundary(yearend::dataPathFiscalStart(o->store)), Date::fromYmd(2017, 3, 31));
        auto result = yearend::runNewFiscalYear(o->store, o->session, {"2017", Date::fromYmd(2017, 3, 31)}, hooks);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.newDataPath, "2017/");
        EXPECT_EQ(o->session.dataPath, "2017/");
        EXPECT_EQ(result.rolledUnits, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(result.keptLines, keptBefore);
        EXPECT_EQ(stages.size(), 6u);
    }
    // The old data path is the closed year's archive, untouched.
    auto after = snapshot(home());
    EXPECT_TRUE(after.oldFolder == before_.oldFolder) << "the old data path changed";
    EXPECT_EQ(after.pathName1, "2017/");
    // The run adds exactly one PathRec row, and it is the last one read below.
    ASSERT_EQ(after.registryRows, before_.registryRows + 1);

    auto o = openYear(home());
    auto& s = o->store;
    auto reg = core::pathRecRows(s).back();
    EXPECT_EQ(reg.fiscalYear, "2017 年度会計");
    EXPECT_EQ(reg.folder, "2017/");
    EXPECT_EQ(o->session.fiscalStart, Date::fromYmd(2017, 4, 1));

    Balances sum;
    for (int unit = 1; unit <= 3; ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        auto opening = openingBalances(s, unit);
        // Each unit's opening balances, sub-account balances and previous activity equal what the
        // closed year computed.
        EXPECT_EQ(opening, closing[unit]);
        for (auto& [k, v] : opening)
            sum[k] += v;
        // The opening balance sheet balances, and the net assets carry the closing net assets.
        std::string bu = std::to_string(unit);
        // The FlgC 0 and FlgC 1 sums of the balance-sheet rows must be equal and non-zero, so the
        // sheet balances with real amounts.
        auto debit = one(s, "SELECT sum(\"期首繰越\") FROM \"AAA\".\"Mkamoku\" WHERE B_ID=" + bu +
                                " AND FlgB=1 AND FlgA=0 AND FlgC=0");
        EXPECT_NE(debit, 0);
        EXPECT_EQ(debit, one(s, "SELECT sum(\"期首繰越\") FROM \"AAA\".\"Mkamoku\" WHERE B_ID=" + bu +
                                    " AND FlgB=1 AND FlgA=0 AND FlgC=1"));
        auto netAssets = one(s, "SELECT \"期首繰越\" FROM \"AAA\".\"Mkamoku\" WHERE B_ID=" + bu + " AND FlgG=140");
        EXPECT_EQ(netAssets, closing[unit][test::firstCode(s, "FlgG=140")]);
        // The FlgG=140 row carries the closing net assets, block 19000 less block 29000.
        EXPECT_EQ(netAssets, closing[unit]["19000"] - closing[unit]["29000"]);
        // The new year's Mkamoku keeps no 残高合計 or 借方 from the closed year's computation.
        EXPECT_TRUE(one(s, "SELECT count(*) FROM \"AAA\".\"Mkamoku\" WHERE B_ID=" + bu +
                               " AND (\"残高合計\" IS NOT NULL OR \"借方\" IS NOT NULL)") == 0);
    }
    // Unit 0 is the sum of the three units.
    EXPECT_EQ(openingBalances(s, 0), sum);
    // Unit 0's opening balances equal the key-by-key sum of the three units, and unit 0's own
    // sheet balances too.
    EXPECT_EQ(one(s, R"(SELECT sum("期首繰越") FROM "AAA"."Mkamoku" WHERE B_ID=0 AND FlgB=1 AND FlgA=0 AND FlgC=0)"),
              one(s, R"(SELECT sum("期首繰越") FROM "AAA"."Mkamoku" WHERE B_ID=0 AND FlgB=1 AND FlgA=0 AND FlgC=1)"));

    // Budgets roll: the next-year budget becomes the budget.
    auto budget = s.queryOne(R"(SELECT "当初予算", "予算", "次年度予算", "前年度予算" FROM "AAA"."Mkamoku"
                                WHERE B_ID=1 AND "予算"=500000)");
    ASSERT_TRUE(budget);
    // The row whose 予算 is 500000 has it as 当初予算 too, with 次年度予算 now empty and 400000 as 前年度予算. The
    // fund lines after it sum to unit × 1000 per unit and to 1000 + 2000 + 3000 = 6000 for unit 0.
    EXPECT_EQ(budget->getInt("当初予算"), 500000);
    EXPECT_TRUE(budget->isNull("次年度予算"));
    EXPECT_EQ(budget->getInt("前年度予算"), 400000);
    // Fund lines roll their budgets the same way; unit 0's are the sum.
    for (int unit : {1, 2, 3, 0})
        EXPECT_EQ(one(s, R"(SELECT sum("予算") FROM "AAA"."Mkamoku2" WHERE B_ID=? AND "当初予算" IS NOT NULL)",
                      {std::int64_t(unit)}),
                  unit == 0 ? 6000 : unit * 1000);

    // Only the new year's vouchers are left, numbered again per unit from 1 in date order; the
    // line of unit 25 follows the common ones.
    EXPECT_EQ(one(s, R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE hizuke<=20170331)"), 0);
    // No line dated on or before the boundary remains, and every later line was kept.
    EXPECT_EQ(one(s, R"(SELECT count(*) FROM "AAA"."denpyou1")"), keptBefore);
    for (int unit = 1; unit <= 3; ++unit) {
        std::int64_t expected = unit * 10000;
        // Each row read in date order must carry the next number, starting from unit × 10000 + 1,
        // with no gaps.
        for (const auto& r : s.query(R"(SELECT SNo FROM "AAA"."denpyou1" WHERE FlgT=? ORDER BY hizuke, SNo)",
                                     {std::int64_t(unit)}))
            EXPECT_EQ(r.getInt("SNo"), ++expected);
    }
    auto common = one(s, R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE FlgT=0)");
    // Unit 0's vouchers run from 990001 up to 990000 plus their count, and the unit-25 line gets
    // the number after them.
    EXPECT_EQ(one(s, R"(SELECT max(SNo) FROM "AAA"."denpyou1" WHERE FlgT=0)"), 990000 + common);
    EXPECT_EQ(one(s, R"(SELECT SNo FROM "AAA"."denpyou1" WHERE FlgT=25)"), 990000 + common + 1);
    // The new year computes: unit 1's books still balance.
    core::Session s1 = o->session;
    s1.currentUnit = 1;
    s1.currentUnitText = "1";
    // Computing the new year for unit 1 still balances: block 19000 equals 30990.
    auto run = compute::calcAccounts(s, s1, {Date::fromYmd(2017, 4, 1), Date::fromYmd(2017, 4, 1),
                                             Date::fromYmd(2018, 3, 31)});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(one(s, R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='19000')"),
              one(s, R"(SELECT "残高合計" FROM "WWW"."kamoku" WHERE code='30990')"));
}

TEST_P(NewFiscalYearTest, AUnitThatDoesNotComputeStopsEverythingBeforeTheCopy) {
    {
        store::Store s;
        // The sub-account and a voucher that uses it are written straight into the 2016 files, and
        // before_ is taken again afterwards, so the final check includes them.
        s.attach(Db::AAA, home() + "2016/", true);
        // A sub-account of the basic property outside 921 … 926 cannot be linked to a net-asset row.
        s.exec(R"(INSERT INTO "AAA"."Mhojokamoku" (B_ID, kamoku_CD, hojo_CD, "補助科目名") VALUES (2, '11100', '001', 'x'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT)
                  VALUES (29999, 1, 20161010, '11100', '10120', '001', 5, 5, 2))");
    }
    before_ = snapshot(home());
    auto o = openYear(home());
    auto result = yearend::runNewFiscalYear(o->store, o->session, {"2017", Date::fromYmd(2017, 3, 31)});
    // The message names the compute failure and the unit (部門2), and no 2017 folder exists, so the
    // refusal came before anything was copied.
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(compute::kMsgBadSubAccountCode), std::string::npos);
    EXPECT_NE(result.message.find("部門2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home() + "2017"));
    o.reset();
    expectInstallationUnchanged();
}

TEST_P(NewFiscalYearTest, RefusedTargetsChangeNothing) {
    std::filesystem::create_directories(home() + "taken");
    std::ofstream(home() + "taken/memo.txt") << "x";
    std::string readOnly;
    // Permissions do not hold back root, so for root the unwritable target is a path under /proc.
    if (geteuid() == 0) {
        readOnly = "/proc/koeki-new-year/2017"; // not even root writes there
    } else {
        std::filesystem::create_directories(home() + "locked");
        std::filesystem::permissions(home() + "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
        readOnly = home() + "locked/2017";
    }
    struct Case {
        std::string target;
        Date boundary;
        std::string message;
    } cases[] = {
        {"taken", Date::fromYmd(2017, 3, 31), yearend::kMsgFolderExists},
        {"2016/", Date::fromYmd(2017, 3, 31), yearend::kMsgFolderExists},
        {"2016/next", Date::fromYmd(2017, 3, 31), yearend::kMsgNewPathInsideOld},
        {"  ", Date::fromYmd(2017, 3, 31), yearend::kMsgBadNewPath},
        {"20*17", Date::fromYmd(2017, 3, 31), yearend::kMsgBadNewPath},
        {"2017", Date(), yearend::kMsgBadBoundary},
        {"2017", Date::fromYmd(2017, 4, 1), yearend::kMsgBadBoundary},
        {"2017", Date::fromYmd(2017, 2, 28), yearend::kMsgBadBoundary}, // March's vouchers would count nowhere
        {readOnly, Date::fromYmd(2017, 3, 31), yearend::kMsgCannotCreateNewFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Each case opens the year afresh and must leave headM, the registry and the 2016 folder
        // as they were.
        auto o = openYear(home());
        auto result = yearend::runNewFiscalYear(o->store, o->session, {c.target, c.boundary});
        EXPECT_FALSE(result.ok);
        // rfind(..., 0) == 0 checks that the message starts with the expected text.
        EXPECT_EQ(result.message.rfind(c.message, 0), 0u) << result.message;
        o.reset();
        expectInstallationUnchanged();
    }
    EXPECT_FALSE(std::filesystem::exists(home() + "2017"));
    // Gives the owner full permissions again on home and on locked, which the non-root branch made
    // read-only.
    std::filesystem::permissions(home(), std::filesystem::perms::owner_all);
    if (std::filesystem::exists(home() + "locked"))
        std::filesystem::permissions(home() + "locked", std::filesystem::perms::owner_all);
}

TEST_P(NewFiscalYearTest, AFailureInTheMiddleOfTheRollOverLeavesTheInstallationAsItWas) {
    auto o = openYear(home());
    yearend::NewYearHooks hooks;
    // The hook throws after unit 2 has rolled, partway through the roll-over.
    hooks.afterUnitRolled = [](int unit) {
        if (unit == 2)
            throw Fault("injected");
    };
    auto result = yearend::runNewFiscalYear(o->store, o->session, {"2017", Date::fromYmd(2017, 3, 31)}, hooks);
    EXPECT_FALSE(result.ok);
    // partialFolder and the message both name the half-built folder, and the session still points
    // at 2016/.
    EXPECT_EQ(result.partialFolder, home() + "2017/");
    EXPECT_NE(result.message.find(home() + "2017/"), std::string::npos);
    EXPECT_EQ(o->session.dataPath, "2016/");
    o.reset();
    expectInstallationUnchanged();
}

TEST_P(NewFiscalYearTest, TheFolderOfAnInterruptedRunIsKnownAndOnlyItIsRemoved) {
    // The retry after a killed run refused the half-built folder as somebody's data, without saying
    // that the processing itself had left it.
    namespace fs = std::filesystem;
    auto o = openYear(home());
    yearend::NewYearHooks hooks;
    hooks.afterUnitRolled = [](int unit) {
        if (unit == 2)
            throw Fault("killed");
    };
    ASSERT_FALSE(yearend::runNewFiscalYear(o->store, o->session, {"2017", Date::fromYmd(2017, 3, 31)}, hooks).ok);
    // A run stopped partway leaves kUnfinishedMark in the new folder, and that mark is what marks
    // the folder as the program's own.
    ASSERT_TRUE(fs::exists(home() + "2017/" + yearend::kUnfinishedMark));

    // unfinishedNewYearFolder reports the canonical path, so the expectation is canonicalised too.
    const std::string folder = fs::weakly_canonical(home() + "2017").string();
    EXPECT_EQ(yearend::unfinishedNewYearFolder(o->session, "2017").value_or(""), folder);
    auto refusal = yearend::newPathRefusal(o->session, "2017");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("中断した新年度更新処理"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find(folder), std::string::npos) << *refusal;

    // Folders without the mark are never the program's to remove.
    fs::create_directories(home() + "taken");
    std::ofstream(home() + "taken/memo.txt") << "x";
    // A folder holding other files, the old data path and a missing path all give nothing and make
    // removal throw Refusal. The files checked after the loop survive.
    for (const char* other : {"taken", "2016/", "missing"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(yearend::unfinishedNewYearFolder(o->session, other));
        EXPECT_THROW(yearend::removeUnfinishedNewYearFolder(o->session, other), Refusal);
    }
    EXPECT_TRUE(fs::exists(home() + "taken/memo.txt"));
    EXPECT_TRUE(fs::exists(home() + "2016/koeki.db"));

    // Once the marked folder is removed, the same target is accepted, and the finished run leaves
    // no mark behind.
    yearend::removeUnfinishedNewYearFolder(o->session, "2017");
    EXPECT_FALSE(fs::exists(home() + "2017"));
    auto result = yearend::runNewFiscalYear(o->store, o->session, {"2017", Date::fromYmd(2017, 3, 31)});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(fs::exists(home() + "2017/" + yearend::kUnfinishedMark));
    o.reset();

    // The new data path's history has its anchor from the start.
    auto next = openYear(home());
    // historyAnchor is set, and verifyHistory reports no failure on the new data path.
    EXPECT_TRUE(vouchers::historyAnchor(next->store));
    EXPECT_FALSE(vouchers::verifyHistory(next->store));
}

INSTANTIATE_TEST_SUITE_P(BothCharts, NewFiscalYearTest, ::testing::Values(1, 2));

// A year starting on 29 February ends on 28 February; the next one starts on 1 March.
TEST(NewFiscalYearDates, AYearStartingOnTheTwentyNinthOfFebruary) {
    // An ordinary start of 2015-04-01 gives the boundary 2016-03-31.
    EXPECT_EQ(yearend::proposedBoundary(Date::fromYmd(2015, 4, 1)), Date::fromYmd(2016, 3, 31));
    test::TempDir dir;
    test::generateClosedYear(dir.str(), 1);
    auto o = openYear(dir.str());
    // Moves the fiscal start of the opened year to 2016-02-29 directly in head.
    o->store.exec(R"(UPDATE "AAA"."head" SET "会計期首"=20160229)");
    auto boundary = yearend::proposedBoundary(yearend::dataPathFiscalStart(o->store));
    EXPECT_EQ(boundary, Date::fromYmd(2017, 2, 28));
    auto result = yearend::runNewFiscalYear(o->store, o->session, {"2017/", boundary});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.newFiscalStart, Date::fromYmd(2017, 3, 1));
    store::Store s;
    s.attach(Db::AAA, dir.str() + "2017/", true);
    EXPECT_EQ(one(s, R"(SELECT "会計期首" FROM "AAA"."head")"), 20170301);
    // Dividing the earliest hizuke by 100 leaves yyyymm, so the first kept line is dated in March
    // 2017.
    EXPECT_EQ(one(s, R"(SELECT min(hizuke) FROM "AAA"."denpyou1")") / 100, 201703);
}

} // namespace
