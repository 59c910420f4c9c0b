#include "core/apportionment.h"
#include "core/working_copy.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::core;
using koeki::store::Db;
using koeki::util::Money;

namespace {

Ratios ratios(std::initializer_list<int> percents) {
    Ratios r;
    int k = 1;
    for (int p : percents) {
        r.percent[k++] = p;
        r.total += p;
    }
    return r;
}

TEST(ApportionmentTest, SharesAddUpToTheAmount) {
    struct Case {
        const char* name;
        std::int64_t amount;
        Ratios r;
        std::vector<std::int64_t> expected; // units 1, 2, 3 …
    } cases[] = {
        {"even thirds", 10000, ratios({33, 33, 34}), {3300, 3300, 3400}},
        {"remainder to the first largest", 10000, ratios({33, 33, 33}), {3400, 3300, 3300}},
        {"largest later in the list", 10000, ratios({20, 45, 35}), {2000, 4500, 3500}},
        {"one yen halves", 1, ratios({50, 50}), {1, 0}},
        {"negative truncates toward zero", -10001, ratios({33, 33, 34}), {-3300, -3300, -3401}},
        {"all zero", 10000, ratios({0, 0, 0}), {0, 0, 0}},
        {"unit without percentage", 999, ratios({0, 100}), {0, 999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shares = unitShares(Money(c.amount), c.r);
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(shares[k + 1].yen(), c.expected[k]) << "unit " << k + 1;
            sum += shares[k + 1].yen();
        }
        if (c.r.total > 0)
            EXPECT_EQ(sum, c.amount);
        EXPECT_EQ(unitShare(Money(c.amount), c.r, 20).yen(), 0);
    }
}

TEST(ApportionmentTest, TheAccountWithAFullTotalDecides) {
    RatioTable t;
    t["50100"] = ratios({30, 60}); // 90: incomplete
    t["50200"] = ratios({50, 50});
    t["50300"] = ratios({70, 30});
    EXPECT_EQ(decidingRatios(t, "50100", "50200"), &t["50200"]);
    EXPECT_EQ(decidingRatios(t, "50300", "50200"), &t["50300"]);
    EXPECT_EQ(decidingRatios(t, "50100", "10100"), &t["50100"]);
    EXPECT_EQ(decidingRatios(t, "10100", "20100"), nullptr);

    auto line = apportionLine(t, 1, "50300", "50200", {Money(1000), Money(1000)});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->debit->yen(), 700);
    EXPECT_EQ(line->credit->yen(), 700);
    // A side without an amount stays without one.
    line = apportionLine(t, 2, "50300", "", {Money(1000), std::nullopt});
    EXPECT_EQ(line->debit->yen(), 300);
    EXPECT_FALSE(line->credit.has_value());
}

struct WorkingCopyTest : ::testing::Test {
    test::Installation inst;
    void SetUp() override {
        auto& s = inst.store;
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgB, A00, A01, A02, A03) VALUES
                  ('10100', '現金', 1, 0, 0, 0, 0),
                  ('50100', '消耗品費', 2, 100, 33, 33, 34),
                  ('50200', '通信費', 2, 100, 50, 50, 0),
                  ('50300', '雑費', 2, 0, 0, 0, 0))");
        // SNo, Sub_No, date, debit, credit, amount, unit
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (1, 1, 20160410, '50100', '10100', 10000, 10000, 0),
                  (2, 1, 20160411, '50200', '10100', 1, 1, 0),
                  (3, 1, 20160412, '10100', '10100', 500, 500, 0),
                  (4, 1, 20160413, '50300', '10100', 800, 800, 0),
                  (5, 1, 20160414, '50100', '10100', -10001, -10001, 0),
                  (10001, 1, 20160415, '50100', '10100', 700, 700, 1),
                  (10002, 1, 20160416, '50100', '10100', 0, 0, 1),
                  (20001, 1, 20160417, '50100', '10100', 900, 900, 2),
                  (6, 1, 20160418, '50100', '10100', 0, 0, 0))");
    }
    std::map<int, std::int64_t> build(int unit) {
        inst.session.currentUnit = unit;
        inst.session.currentUnitText = std::to_string(unit);
        buildVoucherWorkingCopy(inst.store, inst.session);
        std::map<int, std::int64_t> out;
        for (auto& r : inst.store.query(R"(SELECT SNo, Lkingaku, Rkingaku, FlgT FROM "WWW"."denpyou1")")) {
            EXPECT_EQ(r.getInt("Lkingaku"), r.getInt("Rkingaku"));
            EXPECT_EQ(r.getInt("FlgT"), unit);
            out[static_cast<int>(r.getInt("SNo"))] = r.getInt("Lkingaku");
        }
        return out;
    }
};

TEST_F(WorkingCopyTest, EachUnitGetsItsLinesAndItsShareOfCommonLines) {
    auto u1 = build(1);
    EXPECT_EQ(u1, (std::map<int, std::int64_t>{{1, 3300}, {2, 1}, {3, 500}, {5, -3300}, {10001, 700}, {10002, 0}}));
    auto u2 = build(2);
    EXPECT_EQ(u2, (std::map<int, std::int64_t>{{1, 3300}, {3, 500}, {5, -3300}, {20001, 900}}));
    auto u3 = build(3);
    EXPECT_EQ(u3, (std::map<int, std::int64_t>{{1, 3400}, {3, 500}, {5, -3401}}));
    auto u0 = build(0);
    EXPECT_EQ(u0, (std::map<int, std::int64_t>{
                      {1, 10000}, {2, 1}, {3, 500}, {4, 800}, {5, -10001}, {10001, 700}, {10002, 0}, {20001, 900}}));
    // Unit 0 is the sum of the units for apportioned common lines.
    for (int sno : {1, 2, 5})
        EXPECT_EQ(u0[sno], u1[sno] + u2[sno] + u3[sno]) << sno;
}

TEST_F(WorkingCopyTest, LoadAndWriteBackCopyByPosition) {
    auto& s = inst.store;
    s.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "科目名", FlgA, "予算", "期首繰越") VALUES
              (1, '10100', '現金', 0, 100, 5000), (2, '10100', '現金（公益）', 0, 200, NULL))");
    s.exec(
        R"(INSERT INTO "AAA"."Mhojokamoku" (B_ID, kamoku_CD, hojo_CD, "補助科目名") VALUES (2, '10100', '001', '手元'))");
    inst.session.currentUnit = 2;
    loadWorkingCopy(s, inst.session);
    auto rows = s.query(R"(SELECT * FROM "WWW"."kamoku")");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].getText("科目名"), "現金（公益）");
    EXPECT_EQ(rows[0].getInt("予算"), 200);
    EXPECT_TRUE(rows[0].isNull("期首繰越"));

    s.exec(R"(UPDATE "AAA"."Mhojokamoku" SET "補助科目名"='金庫')");
    refreshSubAccountNames(s, inst.session);
    EXPECT_EQ(s.queryOne(R"(SELECT "補助科目名" FROM "WWW"."hojokamoku")")->getText("補助科目名"), "金庫");

    s.exec(R"(UPDATE "WWW"."kamoku" SET "残高"=12345)");
    {
        store::Transaction tx(s);
        writeBackWorkingCopy(tx, inst.session);
        tx.commit();
    }
    EXPECT_EQ(s.queryOne(R"(SELECT "残高" FROM "AAA"."Mkamoku" WHERE B_ID=2)")->getInt("残高"), 12345);
    EXPECT_TRUE(s.queryOne(R"(SELECT "残高" FROM "AAA"."Mkamoku" WHERE B_ID=1)")->isNull("残高"));
}

TEST_F(WorkingCopyTest, MonthlyAndByUnitTablesTakeNamesAndFlags) {
    auto& s = inst.store;
    s.exec(
        R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "科目名", FlgA, FlgL, FlgAN) VALUES (1, '10100', '現金', 3, 7, 9))");
    inst.session.currentUnit = 1;
    prepareMonthlyTables(s, inst.session);
    auto t = s.queryOne(R"(SELECT * FROM "WWW"."tukibetu")");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getInt("FlgA"), 3);
    EXPECT_EQ(t->getInt("FlgL"), 7);
    EXPECT_TRUE(t->isNull("FlgAN"));
    prepareByUnitTables(s);
    EXPECT_EQ(s.rowCount(Db::WWW, "Bumonbetu"), 4);
    EXPECT_EQ(s.queryOne(R"(SELECT "科目名" FROM "WWW"."Bumonbetu" WHERE code='50200')")->getText("科目名"), "通信費");
}

} // namespace
