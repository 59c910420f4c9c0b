// The rows of one account's ledger on a few hand-made lines: balances once per date, month totals
// only for months with lines, the sundry counter account, and a line that names the account twice.
#include "books/general_ledger.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using books::LedgerRowKind;
using koeki::util::Date;

namespace {

struct LedgerRowsTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    int n = 0;

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code='10110')");
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code='30200')");
    }
    void line(int date, const char* debit, const char* credit, std::int64_t l, std::int64_t r, int adjusting = 0,
              const char* text = "") {
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgU,
                                                FlgW, tekiyou1) VALUES (?, 1, ?, ?, ?, ?, ?, 1, ?, 0, ?))",
               {std::int64_t(10000 + ++n), std::int64_t(date), std::string(debit), std::string(credit), l, r,
                std::int64_t(adjusting), std::string(text)});
    }
    books::LedgerListing ledger(const char* code, int adjust = 0) {
        core::commitUnitChoice(s, inst.session, 1);
        inst.session.adjustmentChoice = adjust;
        compute::setWorkPeriod(s, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31));
        EXPECT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
        books::prepareLedgerLines(s, inst.session);
        auto l = books::accountLedger(s, inst.session, code);
        EXPECT_TRUE(l);
        return l ? *l : books::LedgerListing{};
    }
};

TEST_F(LedgerRowsTest, AnAccountWithoutLinesShowsItsOpeningTwice) {
    auto l = ledger("10110");
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].description1, "繰り越し");
    EXPECT_EQ(l.rows[0].balance, 500000);
    EXPECT_EQ(l.rows[1].kind, LedgerRowKind::Total);
    EXPECT_EQ(l.rows[1].balance, 500000);
    EXPECT_EQ(l.lineCount, 0);
}

TEST_F(LedgerRowsTest, RowsBalancesAndMonthTotals) {
    line(20160410, "10110", "40410", 1000, 1000, 0, "会費");
    line(20160410, "50190", "10110", 200, 200);
    line(20160410, "10110", "40410", 3000, 3000);
    line(20160415, "50190", "10110", 100, 100);
    line(20160415, "50190", "10110", 50, 50, 1); // adjusting: excluded below, still hides the balance above
    line(20160620, "50190", "10110", 0, 700);    // a compound line: credit only
    line(20160625, "10110", "10110", 10, 10);    // both sides the account
    auto all = ledger("10110");
    // Opening, 3 lines of 10 April, 15 April, 04 total, (15 April adjusting), 06: two lines and total, period total.
    std::vector<LedgerRowKind> kinds;
    for (const auto& r : all.rows)
        kinds.push_back(r.kind);
    using K = LedgerRowKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::Opening, K::Line, K::Line, K::Line, K::Line, K::Line, K::MonthTotal, K::Line,
                                     K::Line, K::MonthTotal, K::Total}));
    const auto& r = all.rows;
    EXPECT_FALSE(r[1].showBalance);
    EXPECT_FALSE(r[2].showBalance);
    EXPECT_TRUE(r[3].showBalance);
    EXPECT_EQ(r[3].balance, 500000 + 1000 - 200 + 3000);
    EXPECT_TRUE(r[1].showDate);
    EXPECT_FALSE(r[2].showDate);
    EXPECT_FALSE(r[4].showBalance); // followed by the 15 April adjusting line
    EXPECT_EQ(r[1].counterName, "正会員受取会費");
    EXPECT_EQ(r[1].counterCode, "40410");
    EXPECT_EQ(r[1].description1, "会費");
    EXPECT_EQ(r[6].description1, " ＊＊ 04 月　計　＊＊");
    EXPECT_EQ(r[6].debit, 4000);
    EXPECT_EQ(r[6].credit, 350);
    EXPECT_EQ(r[7].counterName, "諸　口");
    EXPECT_EQ(r[7].counterCode, "");
    EXPECT_EQ(r[7].credit, 700);
    EXPECT_EQ(r[8].debit, 10);
    EXPECT_EQ(r[8].credit, 10);
    EXPECT_EQ(r[9].description1, " ＊＊ 06 月　計　＊＊");
    EXPECT_EQ(r.back().balance, 500000 + 4000 - 350 - 700);
    EXPECT_EQ(all.lineCount, 7);

    auto without = ledger("10110", 1);
    EXPECT_EQ(without.lineCount, 6);
    EXPECT_FALSE(without.rows[4].showBalance); // the excluded line of the same date still counts as next
    EXPECT_EQ(without.rows.back().balance, 500000 + 4000 - 300 - 700);
}

TEST_F(LedgerRowsTest, PrintLeavesOutAccountsByTheChoices) {
    line(20160410, "10110", "40410", 1000, 1000);
    ledger("10110");
    auto all = books::accountLedgers(s, inst.session, "", "");
    auto printing = all;
    books::dropUnprintedListings(printing, {true, true, false, false}, false);
    auto has = [](const std::vector<books::LedgerListing>& v, const char* code) {
        return std::any_of(v.begin(), v.end(), [&](const auto& l) { return l.code == code; });
    };
    EXPECT_TRUE(has(printing, "10110"));
    EXPECT_TRUE(has(printing, "40410"));
    EXPECT_FALSE(has(printing, "30200")); // role 110
    EXPECT_FALSE(has(printing, "10120")); // no lines, no balance
    auto report = books::generalLedgerReport(s, inst.session, printing, {});
    int groups = 0;
    for (const auto& row : report.rows)
        groups += !row.groupTitle.empty();
    EXPECT_EQ(groups, static_cast<int>(printing.size()));
}

} // namespace
