/*
 * Checks the quarterly statements in two ways. One test checks quarterDates against a table of
 * cases. The fixture tests run computeQuarterly on a generated corporation year and check that its
 * figures match each other and the full-year computation. They also check that quarterlyReport
 * applies the zero-row option and prints headings only under some settings, and that a bad voucher
 * line makes the computation refuse. Each fixture test opens the generated year and commits unit 2
 * in SetUp before it computes anything.
 */
#include "statements/quarterly_report.h"

#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "support/temp_home.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <map>

using namespace koeki;
using namespace koeki::statements;
using koeki::util::Date;

namespace {

// Each case gives a fiscal start and a quarter index from 0 to 3 and expects three dates. For
// example, a start of 2016-04-01 with quarter 2 expects a previous start of 2016-07-01, a current
// start of 2016-10-01 and an end of 2016-12-31. For quarters 0 and 1 the previous start is the
// fiscal start itself.
TEST(QuarterDatesTest, QuartersOfTheFiscalYear) {
    struct Case {
        Date start;
        int quarter;
        Date previous, current, end;
    } cases[] = {
        {Date::fromYmd(2016, 4, 1), 0, Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 4, 1),
         Date::fromYmd(2016, 6, 30)},
        {Date::fromYmd(2016, 4, 1), 1, Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 7, 1),
         Date::fromYmd(2016, 9, 30)},
        {Date::fromYmd(2016, 4, 1), 2, Date::fromYmd(2016, 7, 1), Date::fromYmd(2016, 10, 1),
         Date::fromYmd(2016, 12, 31)},
        {Date::fromYmd(2016, 4, 1), 3, Date::fromYmd(2016, 10, 1), Date::fromYmd(2017, 1, 1),
         Date::fromYmd(2017, 3, 31)},
        // A fiscal start on another day than the 1st: the later quarters still start on the 1st.
        {Date::fromYmd(2016, 1, 15), 0, Date::fromYmd(2016, 1, 15), Date::fromYmd(2016, 1, 15),
         Date::fromYmd(2016, 3, 31)},
        {Date::fromYmd(2016, 1, 15), 1, Date::fromYmd(2016, 1, 15), Date::fromYmd(2016, 4, 1),
         Date::fromYmd(2016, 6, 30)},
        {Date::fromYmd(2016, 10, 1), 3, Date::fromYmd(2017, 4, 1), Date::fromYmd(2017, 7, 1),
         Date::fromYmd(2017, 9, 30)},
    };
    for (const auto& c : cases) {
        auto d = quarterDates(c.start, c.quarter);
        // Labels a failure with the start date as an integer and the quarter, because every case
        // runs in the same loop.
        SCOPED_TRACE(std::to_string(c.start.toInt()) + " q" + std::to_string(c.quarter));
        EXPECT_EQ(d.previousStart, c.previous);
        EXPECT_EQ(d.currentStart, c.current);
        EXPECT_EQ(d.end, c.end);
    }
}

// SetUp builds the year in a temporary directory, opens it, logs in, reads the header, initialises
// the data path at 2016-05-01 and commits unit 2, in that order. A fatal failure in any of these
// steps skips the test body.
struct QuarterlyTest : ::testing::Test {
    test::TempDir dir;
    store::Store s;
    core::Session session;
    void SetUp() override {
        bench::generateCorporationYear(dir.str(), 1500, "", 5);
        ASSERT_TRUE(core::openProgramDirectory(s, session, dir.str()));
        ASSERT_TRUE(core::login(s, session, "4817").accepted);
        core::readProgramHeader(s, session);
        ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
        core::commitUnitChoice(s, session, 2);
    }
    // Returns the first column of the row the query yields, read as an integer. The result of
    // queryOne is dereferenced without a check, so the query must return a row.
    std::int64_t one(const std::string& sql) { return store::asInt(s.queryOne(sql)->at(0)); }
};

// The four quarters' movements add up to the year's, the closing column of the fourth quarter is
// the year-end balance of the full computation, and every quarter's balance sheet balances.
TEST_F(QuarterlyTest, FourQuartersMakeTheYear) {
    // All four quarters are computed before runComputation, so the quarterly figures come from the
    // data as SetUp left it.
    std::vector<QuarterlyFigures> q;
    for (int k = 0; k < 4; ++k)
        q.push_back(computeQuarterly(s, session, k));
    ASSERT_TRUE(compute::runComputation(s, session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
    std::map<std::string, std::int64_t> closing;
    // Only rows with FlgB=1 are collected. A null 残高合計 counts as 0, so a code with a null balance
    // compares against 0.
    for (const auto& r : s.query(R"(SELECT code, "残高合計" FROM "WWW"."kamoku" WHERE FlgB=1)"))
        closing[r.getText("code")] = r.isNull("残高合計") ? 0 : r.getInt("残高合計");

    // Rows are matched by index across the four quarters, so each quarter must list the same
    // accounts in the same order.
    for (std::size_t i = 0; i < q[0].accounts.size(); ++i) {
        const auto& first = q[0].accounts[i];
        SCOPED_TRACE(first.code);
        std::int64_t year = 0;
        for (int k = 0; k < 4; ++k)
            year += q[k].accounts[i].kin(4);
        // The sum of the four kin(4) movements must equal the fourth quarter's kin(7) minus the
        // first quarter's kin(2).
        EXPECT_EQ(year, q[3].accounts[i].kin(7) - first.kin(2));
        for (int k = 1; k < 4; ++k) // the previous quarter's movement is the one computed before
            EXPECT_EQ(q[k].accounts[i].kin(3), k == 1 ? q[0].accounts[i].kin(4) : q[k - 1].accounts[i].kin(4));
        // Rows whose a is unset or equals 9 are not compared with the year-end balances.
        if (first.b == 1 && first.a && *first.a != 9)
            EXPECT_EQ(q[3].accounts[i].kin(7), closing[first.code]);
    }
    // Scans from the end and returns kin(7) of the last row that pick accepts. If no row matches
    // it returns -1, which then fails the EXPECT_GT below.
    auto kin7 = [](const QuarterlyFigures& f, auto pick) {
        for (auto it = f.accounts.rbegin(); it != f.accounts.rend(); ++it)
            if (pick(*it))
                return it->kin(7);
        return std::int64_t(-1);
    };
    for (int k = 0; k < 4; ++k) {
        // The last row with b=1, a=4, c=0 must equal the last row with b=1, a=5, c=1 in every
        // quarter, and must be positive.
        auto assets = kin7(q[k], [](const QuarterRow& r) { return r.b == 1 && r.a == 4 && r.c == 0; });
        auto other = kin7(q[k], [](const QuarterRow& r) { return r.b == 1 && r.a == 5 && r.c == 1; });
        EXPECT_GT(assets, 0);
        EXPECT_EQ(assets, other) << "quarter " << k;
    }
    // If either fund code is absent, its value stays 0. The carried figure would then fail its
    // equality check, and the opening figure would fail the positive check.
    std::int64_t carried = 0, opening = 0;
    for (const auto& f : q[3].funds)
        if (f.code == "#0020")
            carried = f.kin(7);
    // The fund balance at the fiscal start stands in "#1020" from the first quarter on.
    for (const auto& f : q[0].funds)
        if (f.code == "#1020")
            opening = f.kin(7);
    EXPECT_EQ(opening, one(R"(SELECT "前残高" FROM "WWW"."kamoku2" WHERE code='#1020')"));
    EXPECT_GT(opening, 0);
    EXPECT_EQ(carried, one(R"(SELECT "残高合計" FROM "WWW"."kamoku2" WHERE code='#0020')"));
    // After runComputation, the WWW table WTBL2 must hold exactly as many rows as the fourth
    // quarter has fund rows.
    EXPECT_EQ(s.rowCount(store::Db::WWW, "WTBL2"), static_cast<std::int64_t>(q[3].funds.size()));
}

TEST_F(QuarterlyTest, RefusalsAndPrintedRows) {
    // Unit 0 needs the total processing of this session.
    core::Session total = session;
    total.currentUnit = 0;
    total.totalDone = false;
    EXPECT_THROW(computeQuarterly(s, total, 0), Refusal);

    auto f = computeQuarterly(s, session, 2);
    QuarterlyPrintOptions o;
    // Uses default print options. Quarter index 2 prints as 第三期, with the period taken from
    // quarterDates.
    auto formal = quarterlyReport(s, session, f, 2, QuarterStatement::NetAssets, o);
    EXPECT_EQ(formal.heading.title, "定期報告書　　損益計算書");
    EXPECT_EQ(formal.heading.periodFrom, "第三期   2016年10月1日～2016年12月31日");
    EXPECT_EQ(formal.columns.size(), 6u);
    // zeroRows 2 must give fewer rows than the defaults, and zeroRows 0 at least as many, which
    // puts the default between the two.
    o.zeroRows = 2;
    auto brief = quarterlyReport(s, session, f, 2, QuarterStatement::NetAssets, o);
    o.zeroRows = 0;
    auto all = quarterlyReport(s, session, f, 2, QuarterStatement::NetAssets, o);
    EXPECT_LT(brief.rows.size(), formal.rows.size());
    EXPECT_LE(formal.rows.size(), all.rows.size());
    // Headings (level 9) print under the formal rule, never under the brief one.
    auto headings = [](const reports::Report& r) {
        int n = 0;
        for (const auto& row : r.rows)
            n += row.code.empty() && !row.cells[1].value;
        return n;
    };
    EXPECT_GT(headings(formal), 0);
    EXPECT_EQ(headings(brief), 0);

    // A role-11 line whose sub-account code cannot be linked stops the run: no figures.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, FlgT)
              VALUES (999001, 1, 20160501, '11100', '10120', '999', 1000, 1000, 2))");
    try {
        computeQuarterly(s, session, 0);
        FAIL() << "no refusal";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), compute::kMsgBadSubAccountCode);
    }
}

} // namespace
