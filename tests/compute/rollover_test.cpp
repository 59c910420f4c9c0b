#include "compute/calc_accounts.h"
#include "support/installation.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::compute;
using koeki::util::Date;

namespace {

TEST(RollOverTest, ClosingFiguresBecomeTheNextYearsStart) {
    test::Installation inst;
    auto& s = inst.store;
    s.exec(
        R"(INSERT INTO "WWW"."kamoku" (code, FlgA, FlgB, FlgC, "期首繰越", "前残高", "借方", "貸方", "残高合計", "予算",
              "次年度予算", "注記２", "補正額１") VALUES
              ('10110', 0, 1, 0, 100, 100, 50, 20, 130, NULL, NULL, NULL, NULL),
              ('40110', 0, 2, 1, NULL, 0, 0, 700, 700, 600, 650, '来年', 10))");
    s.exec(R"(INSERT INTO "WWW"."hojokamoku" (kamoku_CD, hojo_CD, "期首繰越", "残高合計", "予算") VALUES
              ('10110', '001', 40, 55, 9), ('40110', '001', 1, 2, 3))");
    s.exec(
        R"(INSERT INTO "WWW"."kamoku2" (SNo, code, FlgB, "予算", "次年度予算", "残高合計") VALUES (100, '40110', 2, 600, 650, 700))");
    rollOverAccounts(s);
    auto k = [&](const char* code) {
        return *s.queryOne(R"(SELECT * FROM "WWW"."kamoku" WHERE code=?)", {std::string(code)});
    };
    EXPECT_EQ(k("10110").getInt("期首繰越"), 130);
    EXPECT_TRUE(k("10110").isNull("残高合計"));
    EXPECT_EQ(k("40110").getInt("前年実績"), 700);
    EXPECT_EQ(k("40110").getInt("前年度予算"), 600);
    EXPECT_EQ(k("40110").getInt("予算"), 650);
    EXPECT_EQ(k("40110").getInt("当初予算"), 650);
    EXPECT_EQ(k("40110").getText("注記"), "来年");
    EXPECT_TRUE(k("40110").isNull("補正額１"));
    EXPECT_TRUE(k("40110").isNull("期首繰越"));
    auto sub = s.query(R"(SELECT "期首繰越", "予算" FROM "WWW"."hojokamoku" ORDER BY kamoku_CD)");
    EXPECT_EQ(sub[0].getInt("期首繰越"), 55);
    EXPECT_TRUE(sub[1].isNull("期首繰越"));
    EXPECT_TRUE(sub[1].isNull("予算"));
    auto f = s.queryOne(R"(SELECT * FROM "WWW"."kamoku2")");
    EXPECT_EQ(f->getInt("予算"), 650);
    EXPECT_TRUE(f->isNull("残高合計"));
}

TEST(RollOverTest, PurgeKeepsTheNewYearsVouchersNumberedAgain) {
    test::Installation inst;
    auto& s = inst.store;
    inst.session.numberingMode = 1;
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, FlgT, Lkingaku) VALUES
              (30005, 1, 20170331, 3, 1), (30009, 1, 20170402, 3, 2), (30009, 2, 20170402, 3, 3),
              (990044, 1, 20170405, 0, 4), (990001, 1, 20170110, 0, 5))");
    purgeAndRenumber(s, inst.session, Date::fromYmd(2017, 3, 31));
    std::map<std::int64_t, std::string> numbers;
    for (auto& r : s.query(R"(SELECT SNo, Sub_No, Lkingaku FROM "AAA"."denpyou1")"))
        numbers[r.getInt("Lkingaku")] = r.getText("SNo") + "/" + r.getText("Sub_No");
    EXPECT_EQ(numbers, (std::map<std::int64_t, std::string>{{2, "30001/1"}, {3, "30001/2"}, {4, "990001/1"}}));
}

} // namespace
