// The consumption-tax computations against figures worked out by hand from the law (rates, the
// specified-income adjustment, the return's per-rate tables, the transitional shares, the simplified
// method's deemed ratios and the 2割特例). Every expected figure is derived in the comment beside it.
#include "tax/general_method.h"
#include "tax/simplified_method.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <map>

using namespace koeki;
using koeki::util::Date;

namespace {

tax::TaxSide account(const std::string& code, int flgC, std::int64_t amount, std::optional<int> cls) {
    tax::TaxSide s;
    s.code = code;
    s.amount = amount;
    s.taxClass = cls;
    s.found = true;
    s.flgC = flgC;
    s.flgB = code[0] == '1' ? 1 : 2;
    s.flgF = cls;
    s.name = code;
    return s;
}

struct Lines {
    std::vector<tax::TaxPeriodLine> lines;
    void add(Date d, tax::TaxSide debit, tax::TaxSide credit) {
        tax::TaxPeriodLine l;
        l.sno = static_cast<std::int64_t>(lines.size()) + 1;
        l.subNo = 1;
        l.date = d;
        l.debit = std::move(debit);
        l.credit = std::move(credit);
        lines.push_back(std::move(l));
    }
    // Cash in, income account "41xxx" credited with class c.
    void income(Date d, std::int64_t a, int c, const std::string& code = "41000") {
        add(d, account("10110", 0, a, std::nullopt), account(code, 1, a, c));
    }
    // A sales return: the income account debited with class c.
    void salesReturn(Date d, std::int64_t a, int c) {
        add(d, account("41000", 1, a, c), account("10110", 0, a, std::nullopt));
    }
    // An expense account debited with class c, cash out.
    void purchase(Date d, std::int64_t a, int c) {
        add(d, account("51000", 0, a, c), account("10110", 0, a, std::nullopt));
    }
};

Date ymd(int y, int m, int d) {
    return Date::fromYmd(y, m, d);
}

struct Expected {
    std::int64_t f1b, x, y, z, base, t1, t2, t3, t4, t5, t6, t7, t8;
};

void expectFigures(const tax::GeneralComputation& c, const Expected& e) {
    EXPECT_EQ(c.f1b, e.f1b);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.z, e.z);
    EXPECT_EQ(c.base, e.base);
    EXPECT_EQ(c.t1, e.t1);
    EXPECT_EQ(c.t2, e.t2);
    EXPECT_EQ(c.t3, e.t3);
    EXPECT_EQ(c.t4, e.t4);
    EXPECT_EQ(c.t5, e.t5);
    EXPECT_EQ(c.t6, e.t6);
    EXPECT_EQ(c.t7, e.t7);
    EXPECT_EQ(c.t8, e.t8);
}

tax::GeneralComputation general(const Lines& l, Date from, Date to, tax::DeductionMethod m) {
    return tax::computeGeneral(tax::aggregateGeneral(l.lines, from, to), m);
}

} // namespace

// A 2016 period at 8 % only (f 1.08, n 0.063, r 17/63) with specified income of all three kinds:
// (0) 2,000,000  (1) 10,800,000  (2) 1,080,000  (3) 540,000  (4) 3,000,000  (5) 5,400,000  (6) 2,160,000.
TEST(GeneralMethod, Year2016WithSpecifiedIncome) {
    Lines l;
    const Date d = ymd(2016, 6, 1);
    l.income(d, 2'000'000, 0);
    l.income(d, 10'800'000, 1);
    l.income(d, 1'080'000, 2, "42000");
    l.income(d, 540'000, 3, "43000");
    l.income(d, 3'000'000, 4, "44000");
    l.purchase(d, 5'400'000, 1);
    l.purchase(d, 2'160'000, 2);
    const Date from = ymd(2016, 4, 1), to = ymd(2017, 3, 31);

    // (1b) = 10,800,000 / 1.08 = 10,000,000.
    // X = 10,000,000 / 12,000,000 = 0.8333 (below 95 %, used as it is).
    // Y = 4,620,000 / 16,620,000 = 0.27797… → 0.2780 (above 5 %: the adjustment applies).
    // Z = 3,000,000 / 15,000,000 = 0.2000.
    // B = 10,000,000; ① = 10,000,000 × 0.063 = 630,000.
    // X multiplies as the exact 5/6, not the shown 0.8333:
    // Method A: ② = T(7,560,000 / 1.08 × 0.063 = 441,000 × 5/6) = 367,500;
    //   ③ = T(1,620,000 / 1.08 × 0.063 = 94,500 × 5/6) = 78,750;
    //   ④ = T((367,500 − 78,750) × 0.2) = 57,750; ⑤ = 231,000;
    //   ⑥ = 630,000 − 231,000 = 399,000; ⑦ = 399,000 × 17/63 = 107,666.6 → 107,600; ⑧ = 506,600.
    expectFigures(general(l, from, to, tax::DeductionMethod::Proportional),
                  {10'000'000, 8333, 2780, 2000, 10'000'000, 630'000, 367'500, 78'750, 57'750, 231'000, 399'000,
                   107'600, 506'600});
    // Method B: ②a = T(5,000,000 × 0.063 = 315,000 × 5/6) = 262,500, ②b = 2,000,000 × 0.063
    //   = 126,000, ② = 388,500; ③a = T(500,000 × 0.063 = 31,500 × 5/6) = 26,250,
    //   ③b = 1,000,000 × 0.063 = 63,000, ③ = 89,250; ④ = T(299,250 × 0.2) = 59,850;
    //   ⑤ = 388,500 − 89,250 − 59,850 = 239,400; ⑥ = 390,600; ⑦ = 390,600 × 17/63 = 105,400;
    //   ⑧ = 496,000.
    // The tax list: a sale's tax is output tax (仮受), a purchase's input tax (仮払), each at 8 %:
    // 10,800,000 − 10,000,000 = 800,000 and 5,400,000 − 5,000,000 = 400,000.
    auto list = tax::aggregateGeneral(l.lines, from, to).taxList;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kin2, 10'800'000);
    EXPECT_EQ(list[0].kin4, 800'000);
    EXPECT_FALSE(list[0].kin3);
    EXPECT_EQ(list[1].kin4, 80'000); // class 2 income: tax only, no taxable amount
    EXPECT_FALSE(list[1].kin2);
    EXPECT_EQ(list[2].kin3, 400'000);
    EXPECT_FALSE(list[2].kin4);

    auto b = general(l, from, to, tax::DeductionMethod::ItemBased);
    expectFigures(b, {10'000'000, 8333, 2780, 2000, 10'000'000, 630'000, 388'500, 89'250, 59'850, 239'400, 390'600,
                      105'400, 496'000});
    EXPECT_EQ(b.t2a, 262'500);
    EXPECT_EQ(b.t2b, 126'000);
    EXPECT_EQ(b.t3a, 26'250);
    EXPECT_EQ(b.t3b, 63'000);
}

// 2019-04-01 to 2020-03-31: 8 % until 2019-09-30, then 10 % (n 0.078) and the reduced 8 % (n 0.0624),
// both with the local ratio 22/78. No exempt sales and no specified income: X = 1, Y = Z = 0.
TEST(GeneralMethod, PeriodSpanningTheRateChangeWithReducedRate) {
    Lines l;
    l.income(ymd(2019, 6, 1), 1'080'000, 1);   // 8 %: 1,000,000 without tax
    l.income(ymd(2019, 11, 1), 2'200'000, 1);  // 10 %: 2,000,000
    l.income(ymd(2019, 12, 1), 540'000, 21);   // reduced: 500,000
    l.purchase(ymd(2019, 7, 1), 216'000, 1);   // 8 %: 200,000 × 0.063 = 12,600
    l.purchase(ymd(2020, 1, 10), 330'000, 1);  // 10 %: 300,000 × 0.078 = 23,400
    l.purchase(ymd(2020, 2, 1), 108'000, 21);  // reduced: 100,000 × 0.0624 = 6,240
    auto c = general(l, ymd(2019, 4, 1), ymd(2020, 3, 31), tax::DeductionMethod::Proportional);
    // ① = 63,000 + 156,000 + 31,200 = 250,200; ② = ⑤ = 12,600 + 23,400 + 6,240 = 42,240;
    // ⑥ = 207,960 → 207,900; local tax by ratio: 50,400 × 17/63 = 13,600 and
    // (132,600 + 24,960) × 22/78 = 44,440, together 58,040 → ⑦ = 58,000; ⑧ = 265,900.
    expectFigures(c, {3'500'000, 10000, 0, 0, 3'500'000, 250'200, 42'240, 0, 0, 42'240, 207'900, 58'000, 265'900});
    ASSERT_EQ(c.generations.size(), 3u);
    EXPECT_EQ(c.generations[0].generation, core::TaxGeneration::Rate8);
    EXPECT_EQ(c.generations[0].t1, 63'000);
    EXPECT_EQ(c.generations[1].t1, 156'000);
    EXPECT_EQ(c.generations[2].generation, core::TaxGeneration::Reduced8);
    EXPECT_EQ(c.generations[2].t5, 6'240);
}

// Across 2019-10-01 the local tax is added per local-ratio column, each column cut to the yen:
// before, the exact sum 174,999.7 was cut to 174,900.
TEST(GeneralMethod, LocalTaxAddsColumnsCutToTheYen) {
    Lines l;
    l.purchase(ymd(2019, 9, 10), 2'159'589, 1);  // 8 %: T(2,159,589 / 1.08 × 0.063 = 125,976.03) = 125,976
    l.income(ymd(2019, 11, 1), 11'000'000, 1);  // 10 %: B 10,000,000, ① = 780,000
    l.purchase(ymd(2019, 11, 2), 550'339, 1);   // 10 %: T(550,339 / 1.1 × 0.078 = 39,024.03) = 39,024
    auto c = general(l, ymd(2019, 4, 1), ymd(2020, 3, 31), tax::DeductionMethod::Proportional);
    // ⑤ = 125,976 + 39,024 = 165,000; ⑥ = 780,000 − 165,000 = 615,000.
    // 8 % column (17/63): −125,976 × 17/63 = −33,993.52 → −33,993;
    // 10 % column (22/78): 740,976 × 22/78 = 208,993.23 → 208,993;
    // ⑦ = 208,993 − 33,993 = 175,000 → 175,000; ⑧ = 790,000.
    EXPECT_EQ(c.t5, 165'000);
    EXPECT_EQ(c.t6, 615'000);
    EXPECT_EQ(c.t7, 175'000);
    EXPECT_EQ(c.t8, 790'000);
}

// 2026-04-01 to 2027-03-31: purchases without a qualified invoice deduct 80 % of their tax until
// 2026-09-30 and 70 % from 2026-10-01.
TEST(GeneralMethod, PurchasesWithoutQualifiedInvoiceAcrossTheShareChange) {
    Lines l;
    l.income(ymd(2026, 5, 1), 11'000'000, 1);   // 10,000,000 × 0.078: ① = 780,000
    l.purchase(ymd(2026, 6, 1), 2'200'000, 1);  // 2,000,000 × 0.078 = 156,000
    l.purchase(ymd(2026, 7, 1), 1'100'000, 41); // 78,000 × 80 % = 62,400
    l.purchase(ymd(2026, 11, 1), 1'100'000, 41); // 78,000 × 70 % = 54,600
    l.purchase(ymd(2026, 12, 1), 540'000, 61);  // reduced: 500,000 × 0.0624 = 31,200 × 70 % = 21,840
    auto c = general(l, ymd(2026, 4, 1), ymd(2027, 3, 31), tax::DeductionMethod::Proportional);
    // ② = ⑤ = 156,000 + 62,400 + 54,600 + 21,840 = 294,840; ⑥ = 485,160 → 485,100;
    // one local ratio (22/78): 485,100 × 22/78 = 136,823.0 → ⑦ = 136,800; ⑧ = 621,900.
    expectFigures(c,
                  {10'000'000, 10000, 0, 0, 10'000'000, 780'000, 294'840, 0, 0, 294'840, 485'100, 136'800, 621'900});
}

// A purchase without a qualified invoice deducts its share of the tax in one step from the summed
// amount, cut once; before, the tax was cut to the yen first and then again after the share:
// T(T(81.54) × 0.8) = 64.
TEST(GeneralMethod, NoInvoiceShareTruncatedOnce) {
    struct Case {
        const char* what;
        Date date;
        std::int64_t purchase, t2;
    } cases[] = {
        // 80 %: T(1,150 × 7.8/110 × 80 % = 65.24) = 65, not T(T(81.55) × 0.8 = 64.8) = 64.
        {"1,150 at 80 %", ymd(2024, 1, 10), 1'150, 65},
        // 70 %: T(1,008 × 7.8/110 × 70 % = 50.03) = 50, not T(T(71.48) × 0.7 = 49.7) = 49.
        {"1,008 at 70 %", ymd(2026, 11, 10), 1'008, 50},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Lines l;
        l.income(k.date, 11'000'000, 1);
        l.purchase(k.date, k.purchase, 41);
        auto c = general(l, k.date, k.date, tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.t2, k.t2);
    }
}

// A returned sale (debit of the income account) reduces (1); a refund is cut toward zero.
TEST(GeneralMethod, ReturnedSaleAndRefund) {
    Lines l;
    l.income(ymd(2016, 5, 1), 1'080'000, 1);
    l.salesReturn(ymd(2016, 6, 1), 108'000, 1);
    // (1) = 972,000, (1b) = 900,000 = B, ① = 56,700 = ⑥; ⑦ = 56,700 × 17/63 = 15,300; ⑧ = 72,000.
    auto c = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
    EXPECT_EQ(c.f1, 972'000);
    expectFigures(c, {900'000, 10000, 0, 0, 900'000, 56'700, 0, 0, 0, 0, 56'700, 15'300, 72'000});

    // Purchases 2,161,080 / 1.08 = 2,001,000 × 0.063 = 126,063 against ① 63,000 (sales 1,080,000):
    // ① − ⑤ = −63,063, cut toward zero to −63,000 (not −63,100); ⑦ = −63,000 × 17/63 = −17,000.
    Lines r;
    r.income(ymd(2016, 5, 1), 1'080'000, 1);
    r.purchase(ymd(2016, 5, 2), 2'161'080, 1);
    auto refund = general(r, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
    EXPECT_EQ(refund.t5, 126'063);
    EXPECT_EQ(refund.t6, -63'000);
    EXPECT_EQ(refund.t7, -17'000);
    EXPECT_EQ(refund.t8, -80'000);
}

// The rules at their edges: B cuts below 1000 yen, X of exactly 95 % counts as 1, Y of exactly 5 %
// leaves the purchase tax unadjusted, no sales at all gives X = 0.
TEST(GeneralMethod, RuleEdges) {
    {
        Lines l;
        l.income(ymd(2016, 5, 1), 1'081'079, 1); // 1,000,999.07 without tax → B = 1,000,000
        auto c = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.base, 1'000'000);
        EXPECT_EQ(c.t1, 63'000);
    }
    {
        // (1b) 950,000, (0) 50,000: X = 0.95 → 1: ② = 108,000 / 1.08 × 0.063 = 6,300 in full.
        // (4) 52,631: Y = 52,631 / 1,052,631 = 0.049999… → 0.0500, not above 5 %: Z not applied.
        Lines l;
        l.income(ymd(2016, 5, 1), 1'026'000, 1);
        l.income(ymd(2016, 5, 1), 50'000, 0);
        l.income(ymd(2016, 5, 1), 52'631, 4, "44000");
        l.purchase(ymd(2016, 5, 2), 108'000, 1);
        auto c = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.x, 9500);
        EXPECT_TRUE(c.x95);
        EXPECT_EQ(c.y, 500);
        EXPECT_FALSE(c.yOver5);
        EXPECT_EQ(c.t2, 6'300);
        EXPECT_EQ(c.t4, 0);
    }
    {
        // A specified-income ratio of 5 % or less leaves the purchase tax unadjusted: ③ is 0 too, as
        // the page's own explanation says ("特定収入割合[Y]が５％以下の場合０円"), not 583.
        // (1b) 1,000,000, (3) 10,000: Y = 10,000 / 1,010,000 = 0.0099; ② = 216,000 / 1.08 × 0.063 = 12,600.
        Lines l;
        l.income(ymd(2016, 5, 1), 1'080'000, 1);
        l.income(ymd(2016, 5, 1), 10'000, 3, "43000");
        l.purchase(ymd(2016, 5, 2), 216'000, 1);
        auto c = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.y, 99);
        EXPECT_EQ(c.t3, 0);
        EXPECT_EQ(c.t5, 12'600);
    }
    {
        // Only purchases: (0) + (1b) = 0, X = 0; method B keeps ②b only.
        Lines l;
        l.purchase(ymd(2016, 5, 2), 108'000, 1);
        l.purchase(ymd(2016, 5, 2), 216'000, 2);
        auto c = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::ItemBased);
        EXPECT_EQ(c.x, 0);
        EXPECT_EQ(c.t2a, 0);
        EXPECT_EQ(c.t2b, 12'600);
    }
}

// The 95 % and 5 % rules compare the exact ratios, and X and Z multiply unrounded. Before, X and Y
// were rounded to four decimals first: 94.996 % counted as 95 % (② in full, 7,800), 5.0004 % as
// not above 5 % (④ = 0), and X = 0.776975 multiplied as 0.7770 (777,036).
TEST(GeneralMethod, RatiosAreExactFractions) {
    struct Case {
        const char* what;
        std::int64_t sales, exempt, unspecified, purchases;
        std::int64_t x, y;
        bool x95, yOver5;
        std::int64_t t2, t4;
    } cases[] = {
        // (1b) = 1,044,956 / 1.1 = 949,960, (0) 50,040: X = 949,960 / 1,000,000 = 0.94996 (shown
        // 0.9500) is below 95 %: ② = T(110,000 / 1.1 × 0.078 = 7,800 × 0.94996 = 7,409.69) = 7,409.
        {"X 94.996 %", 1'044'956, 50'040, 0, 110'000, 9500, 0, false, false, 7'409, 0},
        // (1b) 1,000,000, (4) 52,636: Y = Z = 52,636 / 1,052,636 = 0.0500043 (shown 0.0500) is above
        // 5 %: ② = 550,000 / 1.1 × 0.078 = 39,000, ④ = T(39,000 × 0.0500043 = 1,950.17) = 1,950.
        {"Y 5.0004 %", 1'100'000, 0, 52'636, 550'000, 10000, 500, true, true, 39'000, 1'950},
        // (1b) = 8,546,725 / 1.1 = 7,769,750, (0) 2,230,250: X = 0.776975 (shown 0.7770);
        // ② = T(14,103,231 / 1.1 × 0.078 = 1,000,047.17) = 1,000,047 × 0.776975 = 777,011.5 → 777,011.
        {"X 0.776975 on a larger case", 8'546'725, 2'230'250, 0, 14'103'231, 7770, 0, false, false, 777'011, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Lines l;
        const Date d = ymd(2024, 6, 1);
        l.income(d, k.sales, 1);
        if (k.exempt)
            l.income(d, k.exempt, 0, "40410");
        if (k.unspecified)
            l.income(d, k.unspecified, 4, "44000");
        l.purchase(d, k.purchases, 1);
        auto c = general(l, ymd(2024, 4, 1), ymd(2025, 3, 31), tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.x, k.x);
        EXPECT_EQ(c.y, k.y);
        EXPECT_EQ(c.x95, k.x95);
        EXPECT_EQ(c.yOver5, k.yOver5);
        EXPECT_EQ(c.t2, k.t2);
        EXPECT_EQ(c.t4, k.t4);
    }
}

// X ≥ 95 % deducts in full only while the period's taxable sales, annualised, are within 5億円 (from
// periods starting 2012-04-01). (0) is 1 % of (1b): X = 0.9901; ② = 6,300 in full, else T(6,300 × 0.9901) = 6,237.
TEST(GeneralMethod, FullDeductionSalesLimit) {
    struct Case {
        const char* what;
        Date from, to;
        std::int64_t salesExTax;
        bool over;
        std::int64_t t2;
    } cases[] = {
        {"a year at 5億円", ymd(2016, 4, 1), ymd(2017, 3, 31), 500'000'000, false, 6'300},
        {"a year above 5億円", ymd(2016, 4, 1), ymd(2017, 3, 31), 500'001'000, true, 6'237},
        {"half a year, 3億 → 6億 a year", ymd(2016, 4, 1), ymd(2016, 9, 30), 300'000'000, true, 6'237},
        {"a part month counts whole: 2.5億 in 5 months 1 day", ymd(2016, 4, 1), ymd(2016, 9, 1), 250'000'000,
         false, 6'300},
        {"a period before 2012-04", ymd(2011, 4, 1), ymd(2012, 3, 31), 800'000'000, false, 4'000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Lines l;
        l.income(k.from.addDays(1), k.salesExTax / 100 * (k.from.year() < 2014 ? 105 : 108), 1);
        l.income(k.from.addDays(1), k.salesExTax / 100, 0);
        l.purchase(k.from.addDays(2), k.from.year() < 2014 ? 105'000 : 108'000, 1);
        auto c = general(l, k.from, k.to, tax::DeductionMethod::Proportional);
        EXPECT_EQ(c.x, 9901);
        EXPECT_EQ(c.over500m, k.over);
        EXPECT_EQ(c.x95, !k.over);
        EXPECT_EQ(c.t2, k.t2);
    }
}

// The formulas shown beside the sheet follow the method and the rate of the row's generation.
TEST(GeneralMethod, FormulaCaptions) {
    Lines l;
    l.income(ymd(2019, 6, 1), 1'080'000, 1);
    l.income(ymd(2019, 11, 1), 1'100'000, 1);
    l.purchase(ymd(2019, 6, 2), 108'000, 1);
    auto a = general(l, ymd(2019, 4, 1), ymd(2020, 3, 31), tax::DeductionMethod::Proportional);
    auto b = general(l, ymd(2019, 4, 1), ymd(2020, 3, 31), tax::DeductionMethod::ItemBased);
    l = Lines{};
    l.income(ymd(2016, 6, 1), 1'080'000, 1);
    auto single = general(l, ymd(2016, 4, 1), ymd(2017, 3, 31), tax::DeductionMethod::Proportional);
    struct Case {
        const tax::GeneralComputation& c;
        const char* caption;
        const char* formula;
    } cases[] = {
        {single, "①課税売上に係る税額", "課税標準額 * 0.063"},
        {single, "②通常の控除仕入税額（一括比例）", "( 5 + 6 ) / 1.08 * 0.063 * [X]"},
        {single, "③使途特定の特定収入に係る仕入税額（一括比例）",
         "( 2 + 3 ) / 1.08 * 0.063 * [X]（特定収入割合5%以下のため0）"},
        {single, "④使途不特定の特定収入に係る仕入税額（調整割合）", "( ② - ③ ) * [Z]（特定収入割合5%以下のため0）"},
        {a, "②通常の控除仕入税額（一括比例）", "各税率適用分の合計"},
        {a, "[10%] ①課税売上に係る税額", "課税標準額 * 0.078"},
        {a, "[8%] ②通常の控除仕入税額", "( 5 + 6 ) / 1.08 * 0.063 * [X]"},
        {b, "②通常の控除仕入税額（個別対応）", "②a + ②b"},
        {b, "[10%] ②b 個別対応の部分", "( 6 ) / 1.10 * 0.078"},
        {b, "(1) 課税売上（税込）", ""},
        {a, "課税売上割合(X)", "95%以上のため [X] = 1"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(tax::computationFormula(k.c, k.caption), k.formula) << k.caption;
}

// The simplified method, 2016 at 8 %: 第一種 1,080,000, 第二種 2,160,000, 第五種 3,240,000, 非課税 500,000.
TEST(SimplifiedMethod, ThreeBusinessClasses) {
    Lines l;
    const Date d = ymd(2016, 7, 1);
    l.income(d, 1'080'000, 1);
    l.income(d, 2'160'000, 2);
    l.income(d, 3'240'000, 5);
    l.income(d, 500'000, 0);
    auto a = tax::aggregateSimplified(l.lines, ymd(2016, 4, 1), ymd(2017, 3, 31));
    auto c = tax::computeSimplified(a, false);
    // Summary lines: 合計（税抜） 1,000,000 / 2,000,000 / 3,000,000; 課税対象額 × i/10: 100,000 /
    // 400,000 / 1,500,000; 消費税 × 0.08: 8,000 / 32,000 / 120,000.
    EXPECT_EQ(c.included[0], 500'000);
    EXPECT_EQ(c.excludedYen[2], 2'000'000);
    EXPECT_EQ(c.taxableBaseYen[5], 1'500'000);
    EXPECT_EQ(c.taxYen[1], 8'000);
    EXPECT_EQ(c.taxYen[2], 32'000);
    EXPECT_EQ(c.taxYen[5], 120'000);
    // Tax due: B = 6,480,000 / 1.08 = 6,000,000, ① = 378,000; deemed ratio weighted by sales
    // (972,000 + 1,728,000 + 1,620,000) / 6,480,000 = 2/3: deduction 252,000; ⑥ = 126,000;
    // ⑦ = 126,000 × 17/63 = 34,000; ⑧ = 160,000 (the sum of the summary's 消費税 line).
    EXPECT_EQ(c.base, 6'000'000);
    EXPECT_EQ(c.t1, 378'000);
    EXPECT_EQ(c.deduction, 252'000);
    EXPECT_EQ(c.t6, 126'000);
    EXPECT_EQ(c.t7, 34'000);
    EXPECT_EQ(c.t8, 160'000);
    // The 2割特例 is not offered for 2016.
    EXPECT_THROW(tax::computeSimplified(a, true), Refusal);
}

// 2024-04-01 to 2025-03-31: 第五種 3,300,000 at 10 % and 第一種軽減 1,080,000 at the reduced rate.
TEST(SimplifiedMethod, TwoTenthsSpecialRule) {
    Lines l;
    l.income(ymd(2024, 6, 1), 3'300'000, 5);
    l.income(ymd(2024, 6, 1), 1'080'000, 21);
    auto a = tax::aggregateSimplified(l.lines, ymd(2024, 4, 1), ymd(2025, 3, 31));
    // ①: 3,000,000 × 0.078 = 234,000 and 1,000,000 × 0.0624 = 62,400, 296,400 in all.
    // 2割特例: deduction 80 % = 187,200 + 49,920 = 237,120; ⑥ = 59,280 → 59,200;
    // ⑦ = 59,200 × 22/78 = 16,697.4 → 16,600; ⑧ = 75,800.
    auto t = tax::computeSimplified(a, true);
    EXPECT_EQ(t.t1, 296'400);
    EXPECT_EQ(t.deduction, 237'120);
    EXPECT_EQ(t.t6, 59'200);
    EXPECT_EQ(t.t7, 16'600);
    EXPECT_EQ(t.t8, 75'800);
    // Deemed ratios instead: 234,000 × 50 % + 62,400 × 90 % = 117,000 + 56,160 = 173,160;
    // ⑥ = 123,240 → 123,200; ⑦ = 123,200 × 22/78 = 34,748.7 → 34,700.
    auto s = tax::computeSimplified(a, false);
    EXPECT_EQ(s.deduction, 173'160);
    EXPECT_EQ(s.t6, 123'200);
    EXPECT_EQ(s.t7, 34'700);
    // The reduced class sums in the 第一種 column, its tax at 8 %: 1,000,000 × 0.08 × 1/10 = 8,000.
    EXPECT_EQ(s.included[1], 1'080'000);
    EXPECT_EQ(s.taxYen[1], 8'000);
}

// Only the classed sides of income accounts of the activity statement are taxable sales; expense and
// balance-sheet sides are 参考. Before, the template's class 1 on a purchase of 550,000 counted as
// 第一種 sales: B 1,500,000 instead of 1,000,000, ⑧ 55,000 instead of 50,000 (2割特例 30,000, not 20,000).
TEST(SimplifiedMethod, OnlyIncomeAccountsAreSales) {
    Lines l;
    l.income(ymd(2024, 6, 1), 1'210'000, 5);      // 第五種 sales
    l.salesReturn(ymd(2024, 7, 1), 110'000, 5);   // a refund on the debit side: net 1,100,000
    l.purchase(ymd(2024, 6, 2), 550'000, 1);      // expense account: 参考
    l.add(ymd(2024, 6, 3), account("10110", 0, 220'000, std::nullopt), account("19000", 1, 220'000, 1)); // liability
    auto a = tax::aggregateSimplified(l.lines, ymd(2024, 4, 1), ymd(2025, 3, 31));
    auto c = tax::computeSimplified(a, false);
    // B = 1,100,000 / 1.1 = 1,000,000; ① = 78,000; deduction 50 % = 39,000; ⑥ = 39,000;
    // ⑦ = 39,000 × 22/78 = 11,000; ⑧ = 50,000.
    EXPECT_EQ(c.included[5], 1'100'000);
    EXPECT_EQ(c.included[1], 0);
    EXPECT_EQ(c.base, 1'000'000);
    EXPECT_EQ(c.deduction, 39'000);
    EXPECT_EQ(c.t8, 50'000);
    EXPECT_TRUE(c.ways.empty()); // one business class: nothing to choose
    // 2割特例: 78,000 × 20 % = 15,600; ⑦ = 4,400; ⑧ = 20,000.
    EXPECT_EQ(tax::computeSimplified(a, true).t8, 20'000);
    // The expense and liability accounts keep their rows, marked as no sales (listed as 参考).
    std::map<std::string, std::pair<bool, std::int64_t>> rows;
    for (const auto& r : a.accounts)
        rows[r.code] = {r.sales, r.k[r.code == "41000" ? 5 : 1]};
    EXPECT_EQ(rows["41000"], std::make_pair(true, std::int64_t(1'100'000)));
    EXPECT_EQ(rows["51000"], std::make_pair(false, std::int64_t(550'000)));
    EXPECT_EQ(rows["19000"], std::make_pair(false, std::int64_t(220'000)));
    auto printed = tax::simplifiedSummaryReport(a, c, reports::Heading{});
    std::vector<std::string> codes;
    for (const auto& row : printed.rows)
        codes.push_back(row.code.empty() ? row.cells[0].text : row.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"41000", "合計（税込）", "合計（税抜）", "課税対象額（税抜）", "消費税",
                                               tax::kReferenceCaption, "19000", "51000"}));
}

// On a data path kept under the general method the 2割特例 reads the general classes: 1 (and 21) on
// income accounts are the sales, 0 non-taxable, 2 to 4 specified income and no sale. Before, a
// donation of 1,100,000 with class 4 counted as 第四種 sales: B 2,000,000, ⑧ 40,000 instead of 20,000.
TEST(SimplifiedMethod, TwoTenthsOnAGeneralMethodPath) {
    Lines l;
    l.income(ymd(2024, 6, 1), 1'100'000, 1);
    l.income(ymd(2024, 6, 1), 1'100'000, 4, "44000");
    l.income(ymd(2024, 6, 1), 300'000, 3, "43000");
    l.income(ymd(2024, 6, 1), 500'000, 0, "40410");
    l.purchase(ymd(2024, 6, 2), 330'000, 1);
    auto a = tax::aggregateSimplified(l.lines, ymd(2024, 4, 1), ymd(2025, 3, 31), 0);
    auto c = tax::computeSimplified(a, true);
    // B = 1,000,000; ① = 78,000; 2割特例 ⑥ = 15,600; ⑦ = 4,400; ⑧ = 20,000.
    EXPECT_EQ(c.included[0], 500'000);
    EXPECT_EQ(c.included[1], 1'100'000);
    EXPECT_EQ(c.included[4], 0);
    EXPECT_EQ(c.base, 1'000'000);
    EXPECT_EQ(c.t8, 20'000);
    // The deemed ratios belong to a simplified-method path.
    EXPECT_THROW(tax::computeSimplified(a, false), Refusal);
}

// Two or more business classes: the weighted ratio and every special rule the 75 % tests allow,
// the most favourable used. 2024 at 10 %: ① = 78,000 on 1,000,000 of sales without tax.
TEST(SimplifiedMethod, SpecialRulesOfSeventyFivePercent) {
    struct Way {
        std::string caption;
        std::int64_t deduction;
        bool chosen;
    };
    struct Case {
        const char* what;
        std::map<int, std::int64_t> sales; // class → tax included
        std::vector<Way> ways;
        std::int64_t t8;
    } cases[] = {
        // 第一種 750,000 (exactly 75 %), 第五種 250,000: weighted (750 × 90 + 250 × 50) / 1000 = 80 %
        // → 62,400; 第一種 ≥ 75 %: 90 % for all → 70,200 (chosen); the pair 第一種+第五種 = the weighted.
        // ⑥ = 7,800, ⑦ = 2,200, ⑧ = 10,000.
        {"one class at exactly 75 %",
         {{1, 825'000}, {5, 275'000}},
         {{"原則計算（みなし仕入率の加重平均）", 62'400, false},
          {"特例計算：第一種事業が75%以上（全体に90%）", 70'200, true},
          {"特例計算：第一種と第五種で75%以上（第一種に90%、その他に50%）", 62'400, false}},
         10'000},
        // 第一種 749,990 (74.999 %, shown 75.00 %) is below 75 %: no single-class rule. Weighted
        // (824,989 × 90 + 275,011 × 50) / 1,100,000 = 79.9996 % → T(78,000 × 0.799996) = 62,399.
        // ⑥ = 15,601 → 15,600; ⑦ = 4,400; ⑧ = 20,000.
        {"one class just below 75 %",
         {{1, 824'989}, {5, 275'011}},
         {{"原則計算（みなし仕入率の加重平均）", 62'399, true},
          {"特例計算：第一種と第五種で75%以上（第一種に90%、その他に50%）", 62'399, false}},
         20'000},
        // 第一種 400,000, 第二種 400,000, 第五種 200,000: weighted 78 % → 60,840; 第一種+第二種 = 80 %:
        // 第一種 at 90 %, the rest at 80 %: (400 × 90 + 600 × 80) / 1000 = 84 % → 65,520 (chosen).
        // ⑥ = 12,480 → 12,400; ⑦ = 12,400 × 22/78 = 3,497.4 → 3,400; ⑧ = 15,800.
        {"two classes together",
         {{1, 440'000}, {2, 440'000}, {5, 220'000}},
         {{"原則計算（みなし仕入率の加重平均）", 60'840, false},
          {"特例計算：第一種と第二種で75%以上（第一種に90%、その他に80%）", 65'520, true}},
         15'800},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Lines l;
        for (const auto& [cls, amount] : k.sales)
            l.income(ymd(2024, 6, 1), amount, cls);
        auto c = tax::computeSimplified(tax::aggregateSimplified(l.lines, ymd(2024, 4, 1), ymd(2025, 3, 31)), false);
        EXPECT_EQ(c.base, 1'000'000);
        ASSERT_EQ(c.ways.size(), k.ways.size());
        for (std::size_t i = 0; i < k.ways.size(); ++i) {
            EXPECT_EQ(c.ways[i].caption, k.ways[i].caption);
            EXPECT_EQ(c.ways[i].deduction, k.ways[i].deduction) << k.ways[i].caption;
            EXPECT_EQ(c.ways[i].chosen, k.ways[i].chosen) << k.ways[i].caption;
            if (k.ways[i].chosen)
                EXPECT_EQ(c.deduction, k.ways[i].deduction);
        }
        EXPECT_EQ(c.t8, k.t8);
    }
}

TEST(TaxLaw, RatesSharesAndReducedClassDates) {
    EXPECT_EQ(core::transitionalSharePercent(ymd(2023, 9, 30)), 100);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2023, 10, 1)), 80);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2026, 9, 30)), 80);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2026, 10, 1)), 70);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2028, 10, 1)), 50);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2030, 10, 1)), 30);
    EXPECT_EQ(core::transitionalSharePercent(ymd(2031, 10, 1)), 0);
    EXPECT_TRUE(core::taxClassDateRefusal(21, 0, ymd(2019, 9, 30)));
    EXPECT_FALSE(core::taxClassDateRefusal(21, 0, ymd(2019, 10, 1)));
    EXPECT_TRUE(core::taxClassDateRefusal(26, 1, ymd(2019, 9, 30)));
    EXPECT_FALSE(core::taxClassDateRefusal(41, 0, ymd(2019, 9, 30)));
    EXPECT_FALSE(core::taxClassDateRefusal(1, 0, ymd(2010, 1, 1)));
    EXPECT_TRUE(tax::twoTenthsAvailable(ymd(2026, 9, 30), ymd(2027, 3, 31)));
    EXPECT_FALSE(tax::twoTenthsAvailable(ymd(2026, 10, 1), ymd(2027, 9, 30)));
    EXPECT_FALSE(tax::twoTenthsAvailable(ymd(2022, 10, 1), ymd(2023, 9, 30)));
}
