#include "compute/calc_accounts.h"
#include "compute/calc_funds.h"
#include "compute/totals.h"

#include <gtest/gtest.h>

using namespace koeki::compute;
using koeki::util::Money;

namespace {

// An account row of the work table with a level, nature, role and closing figures.
WorkAccount acct(const char* code, std::optional<int> level, int side, int nature, int role = 0, int small = 0,
                 std::int64_t debit = 0, std::int64_t credit = 0) {
    WorkAccount a;
    a.code = code;
    a.a = level;
    a.b = side;
    a.c = nature;
    a.e = small;
    if (role)
        a.g = role;
    a.row.level = level ? std::to_string(*level) : "";
    a.row.nature = std::to_string(nature);
    a.row.smallMark = small;
    a.row.columns.assign(kAccountColumns, Amount());
    if (debit)
        a.row.columns[kDebit] = Money(debit);
    if (credit)
        a.row.columns[kCredit] = Money(credit);
    Money closing = nature == 0 ? Money(debit - credit) : Money(credit - debit);
    a.row.columns[kMovement] = closing;
    a.row.columns[kClosing] = closing;
    return a;
}

Amount closing(const std::vector<WorkAccount>& rows, const char* code) {
    for (const auto& r : rows)
        if (r.code == code)
            return r.row.columns[kClosing];
    return Amount(Money(-999999));
}

TEST(ActivityTotalsTest, HeadingsSumByNature) {
    // An expense total over two expenses of 300 and 200 and a revenue of 50 shows 450.
    std::vector<WorkAccount> rows = {acct("50000", 9, 2, 0), acct("50100", 0, 2, 0, 0, 0, 300),
                                     acct("50200", 0, 2, 0, 0, 0, 200), acct("50300", 0, 2, 1, 0, 0, 0, 50),
                                     acct("50900", 3, 2, 0)};
    totalActivityRows(rows);
    EXPECT_EQ(closing(rows, "50900"), Money(450));
}

TEST(ActivityTotalsTest, SmallTotalsAndRunningDifferences) {
    std::vector<WorkAccount> rows = {
        acct("40100", 1, 2, 1), // small total over the two marked revenues
        acct("40110", 0, 2, 1, 0, 1, 0, 600),
        acct("40120", 0, 2, 1, 0, 1, 0, 400),
        acct("40200", 1, 2, 1), // small total without members: stays empty
        acct("40210", 0, 2, 1, 0, 0, 0, 0),
        acct("50100", 0, 2, 0, 0, 0, 700),
        acct("51000", 6, 2, 1), // revenues 1,000 − expenses 700
        acct("51100", 0, 2, 0, 0, 0, 100),
        acct("51900", 7, 2, 1),
        acct("61100", 8, 2, 1),
    };
    totalActivityRows(rows);
    EXPECT_EQ(closing(rows, "40100"), Money(1000));
    EXPECT_FALSE(closing(rows, "40200").has_value());
    EXPECT_EQ(closing(rows, "51000"), Money(300));
    EXPECT_EQ(closing(rows, "51900"), Money(200)); // since the start: a 7 is not reset by a 6
    EXPECT_EQ(closing(rows, "61100"), Money(200));
    // The movement columns of a running difference are the plain sums since the last break.
    EXPECT_EQ(rows[6].row.columns[kDebit], Money(700));
}

TEST(ActivityTotalsTest, NetAssetRowsAndTheTransfer) {
    std::vector<WorkAccount> rows = {
        acct("30100", 0, 1, 1, 901),           acct("30190", 3, 1, 1, 130),  acct("30200", 0, 1, 1, 110),
        acct("61900", 8, 2, 1, 114),           acct("61910", 11, 2, 1, 112), acct("61920", 7, 2, 1, 111),
        acct("70100", 0, 2, 1, 901, 0, 0, 80), acct("70900", 7, 2, 1, 134),  acct("70910", 11, 2, 1, 132),
        acct("70920", 11, 2, 1, 131),          acct("89000", 11, 2, 1, 141), acct("89500", 0, 2, 1, 152, 0, 5, 20)};
    rows[3].row.columns[kClosing] = Money(300); // the year's surplus
    rows[3].row.columns[kDebit] = Money(10);
    rows[3].row.columns[kCredit] = Money(310);
    rows[4].row.columns[kClosing] = Money(2000); // general net assets at the start
    rows[7].row.columns[kClosing] = Money(80);
    setNetAssetRows(rows);
    EXPECT_EQ(closing(rows, "61920"), Money(2300));
    EXPECT_EQ(closing(rows, "70920"), Money(80));
    EXPECT_EQ(closing(rows, "89000"), Money(2380));
    // Zero sums are stored as 0, not left empty.
    std::vector<WorkAccount> empty = {acct("61920", 7, 2, 1, 111)};
    empty[0].row.columns[kClosing].reset();
    setNetAssetRows(empty);
    EXPECT_EQ(empty[0].row.columns[kClosing], Money(0));

    transferIntoBalanceSheet(rows);
    // Role 110 takes the movements of 152 and 114 together; role 130 those of 131; 901 its P/L rows.
    EXPECT_EQ(rows[2].row.columns[kDebit], Money(5 + 10));
    EXPECT_EQ(rows[2].row.columns[kCredit], Money(20 + 310));
    EXPECT_EQ(rows[1].row.columns[kClosing], rows[9].row.columns[kClosing]);
    EXPECT_EQ(rows[0].row.columns[kCredit], Money(80));
}

TEST(BalanceSheetTotalsTest, DebitSideFirstThenCreditSide) {
    std::vector<WorkAccount> rows = {acct("10100", 1, 1, 0),           acct("10110", 0, 1, 0, 0, 1, 100),
                                     acct("10120", 0, 1, 0, 0, 1, 50), acct("10900", 3, 1, 0),
                                     acct("19000", 4, 1, 0),           acct("20100", 0, 1, 1, 0, 0, 0, 30),
                                     acct("29000", 4, 1, 1),           acct("30200", 0, 1, 1, 110, 0, 0, 120),
                                     acct("30900", 4, 1, 1),           acct("30990", 5, 1, 1)};
    totalBalanceSheetRows(rows);
    EXPECT_EQ(closing(rows, "10100"), Money(150));
    EXPECT_EQ(closing(rows, "10900"), Money(150));
    EXPECT_EQ(closing(rows, "19000"), Money(150));
    EXPECT_EQ(closing(rows, "29000"), Money(30));
    EXPECT_EQ(closing(rows, "30900"), Money(120));
    EXPECT_EQ(closing(rows, "30990"), Money(150)); // the credit side's section total
}

TEST(RatioTest, AtAndJustAboveTheLimit) {
    struct Case {
        std::int64_t budget, closingAmount;
        bool kept;
    } cases[] = {{100, 1000 * 1, true}, {10000, 100000, true}, {10000, 100001, false}, {-100, 50, true}};
    for (const auto& c : cases) {
        std::vector<WorkAccount> rows = {acct("40100", 0, 2, 1)};
        rows[0].row.columns[kBudget] = Money(c.budget);
        rows[0].row.columns[kClosing] = Money(c.closingAmount);
        setRatios(rows);
        EXPECT_EQ(rows[0].ratio.has_value(), c.kept) << c.budget << " " << c.closingAmount;
    }
}

TEST(FundTotalsTest, RunningDifferencesCountLevelTen) {
    auto line = [](int sno, const char* code, int level, int nature, std::int64_t closing) {
        WorkFundLine l;
        l.sno = sno;
        l.code = code;
        l.a = level;
        l.b = 2;
        l.c = nature;
        l.row.level = std::to_string(level);
        l.row.nature = std::to_string(nature);
        l.row.columns.assign(kFundColumns, Amount());
        if (closing)
            l.row.columns[fClosing] = Money(closing);
        return l;
    };
    std::vector<WorkFundLine> lines = {line(100, "40110", 0, 1, 1000), line(200, "50110", 0, 0, 600),
                                       line(300, "*****", 6, 1, 0),    line(400, "*****", 7, 1, 0),
                                       line(500, "#1020", 10, 1, 250), line(600, "#0020", 8, 0, 0)};
    totalFundLines(lines);
    EXPECT_EQ(lines[2].row.columns[fClosing], Money(400));
    EXPECT_EQ(lines[3].row.columns[fClosing], Money(400));
    // The brought-forward line counts into the next-period difference, which is a debit-natured row
    // written as it stands.
    EXPECT_EQ(lines[5].row.columns[fClosing], Money(650));
}

} // namespace
